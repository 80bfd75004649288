#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/child_process.hpp"
#include "util/replaced_file.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Every job's words for an output it cannot make or finish, naming it: `cannot create
// "{target}": {reason}` ("not a regular file" for a device, a pipe or a socket; the plain NUL
// text for a path holding one) and `cannot write "{target}": {reason}`.
std::string output_refusal_text(const std::string& target, const ReplaceError& refusal);
std::string output_write_failure_text(const std::string& target, std::string_view reason);

// Runs the job tool that `command` builds for a new file (for a directory archive, a new empty
// folder) of a fresh name beside `target`, and puts it at the target, synced to disk, only when
// the tool succeeded (ReplacedFile: links followed, the replaced file's mode kept).
// A failed tool's output is removed, so the old backup stays as it was. Refused before the tool
// runs: a target that is not a regular file (for a folder: not an empty folder), with
// `cannot create "{target}": {reason}`; a target the system cannot create beside, the same way.
Result<void> run_into_output(const std::string& target, bool directory,
                             const std::function<ChildCommand(const std::string&)>& command);

}  // namespace marovent::db
