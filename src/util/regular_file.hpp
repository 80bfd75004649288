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

// `cannot read "{path}": not a regular file` (for a folder: `not a directory`).
std::string wrong_kind_text(const std::string& path, ReadShape shape = ReadShape::File);

// The whole of the regular file at `path`. Fails with wrong_kind_text, or with the system's
// description of the error ("No such file or directory").
std::expected<std::string, std::string> read_regular_file(const std::string& path);

}  // namespace marovent
