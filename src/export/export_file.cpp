#include "export/export_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "util/uuid.hpp"

namespace marovent::exports {
namespace {

std::string system_text(int error) {
  return std::strerror(error);
}

Result<void> fail_with_errno() {
  return fail(system_text(errno));
}

// Writes all of `bytes`, resuming after short writes and interrupted calls.
Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_with_errno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Result<ExportFile> ExportFile::create(const std::string& path) {
  auto cannot = [](int error) { return fail("cannot create file: " + system_text(error)); };
  struct stat existing {};
  if (path.empty()) return cannot(ENOENT);
  if (path.back() == '/' || (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
    return cannot(EISDIR);
  }
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name of its own that no other writer picks; O_EXCL makes sure nothing is overwritten.
  for (int attempt = 0;; ++attempt) {
    // The target's name is cut so that the longest name a folder allows still gets a file.
    std::string temp =
        folder + "." + name.substr(0, 200) + "." + new_uuid_v4().substr(0, 8) + ".part";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return ExportFile(fd, std::move(temp), path);
    if (errno != EEXIST || attempt == 8) return cannot(errno);
  }
}

ExportFile::ExportFile(int fd, std::string temp_path, std::string target_path)
    : fd_(fd), temp_path_(std::move(temp_path)), target_path_(std::move(target_path)) {
  buffer_.reserve(kBufferSize);
}

ExportFile::ExportFile(ExportFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_path_(std::move(other.temp_path_)),
      target_path_(std::move(other.target_path_)),
      buffer_(std::move(other.buffer_)) {
  other.temp_path_.clear();
}

ExportFile::~ExportFile() {
  discard();
}

Result<void> ExportFile::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (auto flushed = flush(); !flushed) return flushed;
    // What does not fit even in an empty buffer goes straight to the file.
    if (bytes.size() > kBufferSize) return write_all(fd_, bytes);
  }
  buffer_.append(bytes);
  return {};
}

Result<void> ExportFile::flush() {
  auto written = write_all(fd_, buffer_);
  buffer_.clear();
  return written;
}

Result<void> ExportFile::commit() {
  auto done = [&]() -> Result<void> {
    if (auto flushed = flush(); !flushed) return flushed;
    int fd = std::exchange(fd_, -1);
    // A failed close can be the first report of a failed write: the file is not whole.
    if (::close(fd) != 0) return fail_with_errno();
    if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) return fail_with_errno();
    temp_path_.clear();
    return {};
  }();
  if (!done) discard();
  return done;
}

void ExportFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

}  // namespace marovent::exports
