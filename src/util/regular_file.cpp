/*
 * Opens paths read-only, admitting just a regular file or a folder as asked, and builds on that
 * one check to hold a file under a descriptor name or read it whole. Failures carry errno, or code
 * 0 for the wrong kind.
 */
#include "util/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

namespace marovent {

std::expected<net::UniqueFd, ReadOpenError> open_for_reading(const std::string& path,
                                                             ReadShape shape) {
  const bool folder = shape == ReadShape::Folder;
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (folder ? O_DIRECTORY : 0);
  net::UniqueFd fd(::open(path.c_str(), flags));
  if (!fd) {
    // O_DIRECTORY makes the open itself fail on a non-folder, before fstat can judge it, so this
    // errno becomes the same code 0.
    if (folder && errno == ENOTDIR) return std::unexpected(ReadOpenError{});
    return std::unexpected(ReadOpenError{errno});
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(ReadOpenError{errno});
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
    return std::unexpected(ReadOpenError{});
  // Clears only O_NONBLOCK and keeps the other status flags.
  if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
    return std::unexpected(ReadOpenError{errno});
  return fd;
}

std::string wrong_kind_text(const std::string& path, ReadShape shape) {
  return fmt::format("cannot read \"{}\": {}", path,
                     shape == ReadShape::Folder ? "not a directory" : "not a regular file");
}

std::expected<HeldFile, ReadOpenError> HeldFile::open(const std::string& path) {
  auto fd = open_for_reading(path);
  if (!fd) return std::unexpected(fd.error());
  // Takes the lowest free number from 3 up: a file opened as 1 because stdout was closed moves to
  // 3 if that is free.
  if (fd->get() <= STDERR_FILENO) fd->reset(::fcntl(fd->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!*fd) return std::unexpected(ReadOpenError{errno});
  return HeldFile(std::move(*fd));
}

std::string HeldFile::path() const {
  return fmt::format("/dev/fd/{}", fd());
}

std::expected<std::string, ReadOpenError> read_regular_file(const std::string& path) {
  auto fd = open_for_reading(path);
  if (!fd) return std::unexpected(fd.error());
  std::string out;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
    // A signal arrived before any byte was read, so nothing is lost by retrying.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(ReadOpenError{errno});
    // Zero is end of file; an empty file gives an empty string.
    if (got == 0) return out;
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace marovent
