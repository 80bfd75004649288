#pragma once

#include <string>

#include "util/result.hpp"

namespace marovent::commands {

enum class DumpInputShape { File, Folder };

// A restore's input, checked before anything reads it: it must be a regular file (a directory
// archive: a folder). Refused with `cannot read "{path}": not a regular file` (`not a
// directory`): a device such as /dev/null, a pipe (looked at, never opened: opening one waits for
// a writer), and any path that leads into /proc, such as /dev/stdin or /dev/fd/0, which names
// one of the program's own descriptors rather than what a tool, started with other ones, would
// read. A path that names nothing passes: whatever reads it says so.
Result<void> check_dump_input(const std::string& path, DumpInputShape shape);

}  // namespace marovent::commands
