/*
 * Turns finished tool runs into a success or one message for the user. Standard error serves as a
 * message only for a tool that did start; a failed start carries its own error. For a dump piped
 * into a restore, the order of the checks decides which side is blamed.
 */
#include "db/jobs/tools/tool_outcome.hpp"

#include <csignal>

#include "drivers/common/error_text.hpp"

namespace marovent::db {

std::string tool_error_text(const ChildOutput& run) {
  return sanitize_tool_error(valid_utf8(run.err));
}

Result<void> tool_outcome(const Result<ChildOutput>& run) {
  if (!run) return fail(run.error());
  if (!run->succeeded()) return fail(tool_error_text(*run));
  return {};
}

bool ended_by_sigpipe(const ChildOutput& run) {
  return run.term_signal == SIGPIPE;
}

Result<void> pipeline_outcome(const PipelineOutput& run, const PipelinePrefixes& prefixes) {
  if (!run.first) return fail(prefixes.dump_start + run.first.error());
  const ChildOutput& dump = *run.first;
  bool dump_failed = !dump.succeeded();
  if (dump_failed && !ended_by_sigpipe(dump))
    return fail(prefixes.dump_failed + tool_error_text(dump));
  // The second run is read only once the first is known to have started, so it must be set
  // whenever the first holds a run.
  const auto& restore = *run.second;
  if (!restore) return fail(prefixes.restore + restore.error());
  if (!restore->succeeded()) return fail(prefixes.restore + tool_error_text(*restore));
  // Reached with a failed dump only when SIGPIPE ended it and the restore still succeeded: the
  // restore stopped reading early, so the copy does not count as complete.
  if (dump_failed) return fail(prefixes.dump_failed + tool_error_text(dump));
  return {};
}

ChildStreams job_streams(int stdin_fd) {
  ChildStreams streams;
  streams.stdin_fd = stdin_fd;
  streams.out_cap = 0;
  streams.err_cap = kToolErrorCap;
  return streams;
}

}  // namespace marovent::db
