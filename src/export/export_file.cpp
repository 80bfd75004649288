#include "export/export_file.hpp"

#include <fcntl.h>
#include <limits.h>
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

std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path that a chain of symbolic links at `path` ends in, whether or not a file is there: the
// new file replaces the one the link names, and the link itself stays. Fails with the system's
// error (ELOOP for a chain that does not end).
Result<std::string> follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) return fail(system_text(errno));
    if (static_cast<std::size_t>(length) == sizeof target) return fail(system_text(ENAMETOOLONG));
    std::string next(target, static_cast<std::size_t>(length));
    path = next.starts_with('/') ? next : folder_of(path) + next;
  }
  return fail(system_text(ELOOP));
}

// Makes the rename durable: the folder's entry is written out too. A folder that cannot be
// opened or synced (some file systems refuse) does not undo an export that is in place.
void sync_folder(const std::string& path) {
  std::string folder = folder_of(path);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<ExportFile> ExportFile::create(const std::string& path) {
  auto cannot = [](int error) { return fail(std::string(kCannotCreate) + system_text(error)); };
  if (path.empty()) return cannot(ENOENT);
  // The system would stop reading the path at the NUL and write a file of another name.
  if (path.find('\0') != std::string::npos) return fail(std::string(kPathHoldsNul));
  auto target = follow_links(path);
  if (!target) return fail(std::string(kCannotCreate) + target.error());
  struct stat existing {};
  bool replaces = ::stat(target->c_str(), &existing) == 0;
  // A device, a pipe, a socket or a folder is not replaced by a file of the same name.
  if (replaces && !S_ISREG(existing.st_mode)) return fail(std::string(kNotRegular) + path);
  if (!replaces && target->back() == '/') return cannot(EISDIR);
  std::string folder = folder_of(*target);
  std::string name = target->substr(folder.size());
  // The new file is never readable by more than the one it replaces while rows go in.
  mode_t mode = replaces ? (existing.st_mode & 0777) : 0666;
  // A name of its own that no other writer picks; O_EXCL makes sure nothing is overwritten.
  for (int attempt = 0;; ++attempt) {
    // The target's name is cut so that the longest name a folder allows still gets a file.
    std::string temp =
        folder + "." + name.substr(0, 200) + "." + new_uuid_v4().substr(0, 8) + ".part";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (replaces) {
        // The replaced file's mode exactly, whatever the umask; its owner where this process
        // may give files away (as root), so that an export does not take a user's file over.
        (void)::fchmod(fd, existing.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID));
        if (::geteuid() == 0) (void)::fchown(fd, existing.st_uid, existing.st_gid);
      }
      return ExportFile(fd, std::move(temp), std::move(*target));
    }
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
      buffer_(std::move(other.buffer_)),
      written_(other.written_) {
  other.temp_path_.clear();
}

ExportFile::~ExportFile() {
  discard();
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
  if (auto written = write_all(fd_, bytes); !written) return written;
  // The disk starts on these bytes now, while the next ones are formed, rather than all at
  // once in commit's fsync. Only a hint: what it does not start, fsync still writes.
  (void)::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(bytes.size()),
                          SYNC_FILE_RANGE_WRITE);
  written_ += bytes.size();
  return {};
}

Result<void> ExportFile::commit() {
  auto done = [&]() -> Result<void> {
    if (auto flushed = flush(); !flushed) return flushed;
    // On disk before it takes the old file's place: a crash right after the rename must not
    // leave an empty or partial file where a whole one was.
    if (::fsync(fd_) != 0) return fail_with_errno();
    int fd = std::exchange(fd_, -1);
    // A failed close can be the first report of a failed write: the file is not whole.
    if (::close(fd) != 0) return fail_with_errno();
    if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) return fail_with_errno();
    temp_path_.clear();
    sync_folder(target_path_);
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
