#pragma once

#include <expected>
#include <string>

#include "util/unique_fd.hpp"

namespace marovent {

// Why a file was not opened for reading: the system's error number, or none when the path names
// something that is not what was asked for (a pipe, a device, a socket, or the wrong one of a
// file and a folder).
struct ReadOpenError {
  int code = 0;  // 0: the wrong kind of file
};

enum class ReadShape { File, Folder };

// Opens `path` read-only and checks what it is on the open descriptor: the open itself never
// waits (O_NONBLOCK: a pipe without a writer, a terminal or a device would hold it), and fstat
// looks at what was opened, so no other file can take the path's place between the check and the
// reads. The descriptor is blocking again when it is returned, close-on-exec.
std::expected<net::UniqueFd, ReadOpenError> open_for_reading(const std::string& path,
                                                             ReadShape shape = ReadShape::File);

// A regular file handed by name to a library or a tool that opens it itself: opened and checked
// here, then named /dev/fd/{n}, which opens this very file, whatever has taken the path's place
// since. The descriptor is above the standard streams, so that a tool keeps it at its number
// (ChildCommand::kept_fds).
class HeldFile {
 public:
  static std::expected<HeldFile, ReadOpenError> open(const std::string& path);
  int fd() const { return fd_.get(); }
  std::string path() const;

 private:
  explicit HeldFile(net::UniqueFd fd) : fd_(std::move(fd)) {}
  net::UniqueFd fd_;
};

// `cannot read "{path}": not a regular file` (for a folder: `not a directory`).
std::string wrong_kind_text(const std::string& path, ReadShape shape = ReadShape::File);

// The whole of the regular file at `path`.
std::expected<std::string, ReadOpenError> read_regular_file(const std::string& path);

}  // namespace marovent
