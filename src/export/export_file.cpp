#include "export/export_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace marovent::exports {
namespace {

std::string system_text(int error) {
  return std::strerror(error);
}

// Writes all of `bytes` to the new file.
Result<void> write_all(ReplacedFile& file, std::string_view bytes) {
  if (auto written = file.write_all(bytes); !written) return fail(system_text(written.error()));
  return {};
}

std::string refusal_text(const std::string& path, const ReplaceError& refusal) {
  switch (refusal.kind) {
    case ReplaceError::Kind::HoldsNul:
      return std::string(kPathHoldsNul);
    case ReplaceError::Kind::NotRegular:
      return std::string(kNotRegular) + path;
    case ReplaceError::Kind::SystemPlace:
    case ReplaceError::Kind::HeldOpen:
      return "cannot create \"" + path + "\": " + replace_error_reason(refusal);
    case ReplaceError::Kind::System:
      break;
  }
  return std::string(kCannotCreate) + system_text(refusal.code);
}

}  // namespace

Result<ExportFile> ExportFile::create(const std::string& path) {
  auto file = ReplacedFile::create(path);
  if (!file) return fail(refusal_text(path, file.error()));
  return ExportFile(std::move(*file));
}

ExportFile::ExportFile(ReplacedFile file) : file_(std::move(file)) {
  buffer_.reserve(kBufferSize);
}

Result<void> ExportFile::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (auto flushed = flush(); !flushed) return flushed;
    // What does not fit even in an empty buffer goes straight to the file.
    if (bytes.size() > kBufferSize) return write_out(bytes);
  }
  buffer_.append(bytes);
  return {};
}

Result<void> ExportFile::flush() {
  auto written = write_out(buffer_);
  buffer_.clear();
  return written;
}

Result<void> ExportFile::write_out(std::string_view bytes) {
  if (auto written = write_all(file_, bytes); !written) return written;
  // The disk starts on these bytes now, while the next ones are formed, rather than all at
  // once in commit's fsync. Only a hint: what it does not start, fsync still writes.
  (void)::sync_file_range(file_.fd(), static_cast<off_t>(written_),
                          static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
  // What was started before them is waited for and dropped from the cache: a file of gigabytes
  // would otherwise fill the memory with pages nobody reads, pushing out what the export reads
  // (a SQLite database's own pages) and making the system find fresh memory for every write.
  // A 1.2 GB dump took 4.7-5.2 s so, 4.9-11.8 s without.
  if (written_ > settled_) {
    auto start = static_cast<off_t>(settled_), length = static_cast<off_t>(written_ - settled_);
    (void)::sync_file_range(
        file_.fd(), start, length,
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    (void)::posix_fadvise(file_.fd(), start, length, POSIX_FADV_DONTNEED);
    settled_ = written_;
  }
  written_ += bytes.size();
  return {};
}

Result<void> ExportFile::commit() {
  // Taken out, so that a failure on the way removes the new file at once.
  ReplacedFile file = std::move(file_);
  auto written = write_all(file, buffer_);
  buffer_.clear();
  if (!written) return written;
  if (auto committed = file.commit(); !committed) return fail(system_text(committed.error()));
  return {};
}

}  // namespace marovent::exports
