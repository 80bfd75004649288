#pragma once

#include <string>

#include "util/child_process.hpp"
#include "util/result.hpp"

namespace marovent::db {

// How much standard error a job keeps of each tool; the rest is read and dropped. Standard
// output of a job's tool is never kept.
inline constexpr std::size_t kToolErrorCap = 10'485'760;

// A tool's standard error as the user sees it: decoded as UTF-8 (invalid bytes replaced),
// credentials and URLs masked, cut at 300 bytes.
std::string tool_error_text(const ChildOutput& run);

// One waited-for tool run: its start failure unchanged, its standard error when it ended
// without success (a non-zero exit or a signal), else success.
Result<void> tool_outcome(const Result<ChildOutput>& run);

// Whether a run ended because its reader went away.
bool ended_by_sigpipe(const ChildOutput& run);

// The streams of a job's tool: no standard output kept, standard error capped.
ChildStreams job_streams(int stdin_fd = -1);

}  // namespace marovent::db
