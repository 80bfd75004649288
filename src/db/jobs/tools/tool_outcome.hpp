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

// How a copy names its two ends in its messages: "Failed to start pg_dump: ", "pg_dump failed: "
// and "pg_restore failed: ", or "dump: ", "dump: " and "restore: ".
struct PipelinePrefixes {
  const char* dump_start;
  const char* dump_failed;
  const char* restore;
};

// A copy's outcome, first match wins: the dump did not start; the dump failed on its own; the
// restore did not start or failed; the dump failed after all. A dump ended by SIGPIPE only lost
// its reader, so what the restore says is the cause.
Result<void> pipeline_outcome(const PipelineOutput& run, const PipelinePrefixes& prefixes);

// The streams of a job's tool: no standard output kept, standard error capped.
ChildStreams job_streams(int stdin_fd = -1);

}  // namespace marovent::db
