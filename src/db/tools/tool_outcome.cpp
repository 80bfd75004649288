/*
 * Turns a tool's run into the result its job reports, and sets the stream limits for such runs.
 */
#include "db/tools/tool_outcome.hpp"

#include <csignal>

#include "db/error_text.hpp"

namespace marovent::db {

std::string tool_error_text(const ChildOutput& run) {
  return sanitize_tool_error(valid_utf8(run.err));
}

Result<void> tool_outcome(const Result<ChildOutput>& run) {
  // A run that never started has no output to read, so this test must precede the dereference.
  if (!run) return fail(run.error());
  if (!run->succeeded()) return fail(tool_error_text(*run));
  return {};
}

bool ended_by_sigpipe(const ChildOutput& run) {
  return run.term_signal == SIGPIPE;
}

ChildStreams job_streams(int stdin_fd) {
  ChildStreams streams;
  streams.stdin_fd = stdin_fd;
  streams.out_cap = 0;
  streams.err_cap = kToolErrorCap;
  return streams;
}

}  // namespace marovent::db
