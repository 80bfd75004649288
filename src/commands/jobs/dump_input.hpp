#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/unique_fd.hpp"

namespace marovent::commands {

enum class DumpInputShape { File, Folder };

// A restore's input, opened once and checked on the open descriptor, which is then what is read
// (by the job, or by the tool it is handed to): it must be a regular file (a directory archive:
// a folder). Refused with `cannot read "{path}": not a regular file` (`not a directory`): a
// device such as /dev/null, a pipe (opened without waiting for a writer), and any path that
// leads into /proc, such as /dev/stdin or /dev/fd/0, which names one of the program's own
// descriptors rather than a file the user chose. A directory archive's own files, which the tool
// opens by name inside it, must be regular files too: `cannot read "{folder}/{entry}": not a
// regular file`.
struct DumpInputError {
  std::string refusal;  // empty: the system could not open it, for the reason in `code`
  int code = 0;
};
std::expected<net::UniqueFd, DumpInputError> open_dump_input(const std::string& path,
                                                             DumpInputShape shape);

// The error as a job reports it: the refusal, else `{prefix}` and the system's text ("open dump:
// No such file or directory (os error 2)").
std::string dump_input_error_text(const DumpInputError& error, std::string_view prefix);

}  // namespace marovent::commands
