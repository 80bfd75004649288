#include "util/replaced_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "util/held_files.hpp"
#include "util/uuid.hpp"

namespace marovent {
namespace {

// The most one write call hands the system. A write of 2 MiB or more is cached in whole 2 MiB
// pages, and on a virtual machine that gives its free memory back to the host those are the
// pages the host took away, slow to touch again: with 8 MiB writes a 1.2 GB dump spent 5-13 s
// in the kernel's copy, with 1 MiB writes under 1 s.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

std::unexpected<ReplaceError> refuse(ReplaceError::Kind kind, int code) {
  return std::unexpected(ReplaceError{kind, code});
}

std::unexpected<ReplaceError> system_refusal(int code) {
  return refuse(ReplaceError::Kind::System, code);
}

std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the folder of `path`, its links resolved, is in /proc or /dev: what is there is the
// system's (devices, this process's own descriptors), never a file of the user's.
bool in_system_place(const std::string& path) {
  std::string folder = folder_of(path);
  char resolved[PATH_MAX];
  if (!::realpath(folder.empty() ? "." : folder.c_str(), resolved)) return false;
  std::string_view place(resolved);
  for (std::string_view root : {"/proc", "/dev"})
    if (place == root || (place.starts_with(root) && place[root.size()] == '/')) return true;
  return false;
}

// The path that a chain of symbolic links at `path` ends in, whether or not a file is there: the
// new file replaces the one the link names, and the link itself stays. Fails with the system's
// error number (ELOOP for a chain that does not end). `system_place` tells whether the chain
// passed through /proc or /dev.
std::expected<std::string, ReplaceError> follow_links(std::string path, bool& system_place) {
  for (int hops = 0; hops < 40; ++hops) {
    system_place = system_place || in_system_place(path);
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) return system_refusal(errno);
    if (static_cast<std::size_t>(length) == sizeof target) return system_refusal(ENAMETOOLONG);
    std::string next(target, static_cast<std::size_t>(length));
    path = next.starts_with('/') ? next : folder_of(path) + next;
  }
  return system_refusal(ELOOP);
}

// Whether `name` is longer than the file system of `folder` allows a name to be.
bool name_too_long(const std::string& folder, const std::string& name) {
  long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return longest > 0 && name.size() > static_cast<std::size_t>(longest);
}

// A folder's place is named without its trailing slashes, so that the new folder gets a name
// beside it rather than inside it.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool is_empty_folder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_empty(path, ec) && !ec;
}

// What keeps `existing` (found at the target) from being replaced by a new one of `shape`.
std::optional<ReplaceError> in_the_way(const struct stat& existing, const std::string& path,
                                       ReplacedFile::Shape shape) {
  using Kind = ReplaceError::Kind;
  if (shape == ReplacedFile::Shape::File) {
    if (S_ISREG(existing.st_mode)) return std::nullopt;
    return ReplaceError{Kind::NotRegular, S_ISDIR(existing.st_mode) ? EISDIR : 0};
  }
  if (!S_ISDIR(existing.st_mode)) return ReplaceError{Kind::NotRegular, ENOTDIR};
  if (!is_empty_folder(path)) return ReplaceError{Kind::NotRegular, ENOTEMPTY};
  return std::nullopt;
}

// "{folder}/.{name}.{random}.part": hidden, beside the target, so the rename stays on one file
// system; the name is cut so that the longest name a folder allows still gets one.
std::string fresh_name(const std::string& folder, const std::string& name) {
  return folder + "." + name.substr(0, 200) + "." + new_uuid_v4().substr(0, 8) + ".part";
}

// The new file (or folder) of a fresh name, open: O_EXCL and mkdir make sure nothing that is
// there is used.
int create_fresh(const std::string& temp, ReplacedFile::Shape shape, mode_t mode) {
  if (shape == ReplacedFile::Shape::File)
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (::mkdir(temp.c_str(), mode) != 0) return -1;
  int fd = ::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int code = errno;
    ::rmdir(temp.c_str());
    errno = code;
  }
  return fd;
}

// Makes a rename durable: the folder's entry is written out too. A folder that cannot be opened
// or synced (some file systems refuse) does not undo a file that is in place.
void sync_folder_of(const std::string& path) {
  std::string folder = folder_of(path);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Syncs every file and folder below `folder` (what a tool wrote into the new folder).
int sync_contents(const std::string& folder) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) && !it->is_directory(ec)) continue;
    int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int synced = ::fsync(fd);
    int code = errno;
    ::close(fd);
    if (synced != 0) return code;
  }
  return ec ? ec.value() : 0;
}

}  // namespace

bool path_holds_nul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

std::string replace_error_reason(const ReplaceError& error) {
  if (error.kind == ReplaceError::Kind::HoldsNul) return "the path holds a NUL character";
  if (error.kind == ReplaceError::Kind::SystemPlace) return "a place of the system (/proc, /dev)";
  if (error.kind == ReplaceError::Kind::HeldOpen) return "the file of an open database";
  if (error.code != 0) return std::strerror(error.code);
  return "not a regular file";
}

std::expected<ReplacedFile, ReplaceError> ReplacedFile::create(const std::string& path,
                                                               Shape shape) {
  if (path.empty()) return system_refusal(ENOENT);
  if (path_holds_nul(path)) return refuse(ReplaceError::Kind::HoldsNul, 0);
  bool system_place = false;
  auto target =
      follow_links(shape == Shape::Folder ? without_trailing_slashes(path) : path, system_place);
  if (!target) return std::unexpected(target.error());
  struct stat existing {};
  bool replaces = ::stat(target->c_str(), &existing) == 0;
  if (replaces) {
    if (auto refusal = in_the_way(existing, *target, shape)) return std::unexpected(*refusal);
    if (file_is_held(existing)) return refuse(ReplaceError::Kind::HeldOpen, 0);
  } else if (target->back() == '/') {
    return system_refusal(EISDIR);
  }
  // A device there is "not a regular file" above; what else /proc or /dev lead to (the file
  // behind a descriptor of this process, a file made in /dev) is the system's, not the user's.
  if (system_place) return refuse(ReplaceError::Kind::SystemPlace, 0);
  std::string folder = folder_of(*target);
  std::string name = target->substr(folder.size());
  if (name_too_long(folder, name)) return system_refusal(ENAMETOOLONG);
  // Never readable by more than the one it replaces while it is being written.
  mode_t mode = replaces ? (existing.st_mode & 0777) : (shape == Shape::File ? 0666 : 0777);
  for (int attempt = 0;; ++attempt) {
    std::string temp = fresh_name(folder, name);
    int fd = create_fresh(temp, shape, mode);
    if (fd >= 0) {
      if (replaces) {
        // The replaced file's mode exactly, whatever the umask; its owner where this process
        // may give files away (as root), so that a new file does not take a user's file over.
        (void)::fchmod(fd, existing.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID));
        if (::geteuid() == 0) (void)::fchown(fd, existing.st_uid, existing.st_gid);
      }
      return ReplacedFile(fd, std::move(temp), std::move(*target), shape);
    }
    if (errno != EEXIST || attempt == 8) return system_refusal(errno);
  }
}

ReplacedFile::ReplacedFile(ReplacedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_path_(std::move(other.temp_path_)),
      target_path_(std::move(other.target_path_)),
      shape_(other.shape_) {
  other.temp_path_.clear();
}

ReplacedFile::~ReplacedFile() {
  discard();
}

std::expected<void, int> ReplacedFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), std::min(bytes.size(), kWritePiece));
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, int> ReplacedFile::commit() {
  int failed = [&] {
    if (shape_ == Shape::Folder) {
      if (int code = sync_contents(temp_path_)) return code;
    }
    // On disk before it takes the old file's place: a crash right after the rename must not
    // leave an empty or partial file where a whole one was.
    if (::fsync(fd_) != 0) return errno;
    // A failed close can be the first report of a failed write: the file is not whole.
    if (::close(std::exchange(fd_, -1)) != 0) return errno;
    if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) return errno;
    temp_path_.clear();
    sync_folder_of(target_path_);
    return 0;
  }();
  if (!failed) return {};
  discard();
  return std::unexpected(failed);
}

void ReplacedFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (temp_path_.empty()) return;
  if (shape_ == Shape::File) {
    ::unlink(temp_path_.c_str());
  } else {
    std::error_code ec;
    std::filesystem::remove_all(temp_path_, ec);
  }
  temp_path_.clear();
}

}  // namespace marovent
