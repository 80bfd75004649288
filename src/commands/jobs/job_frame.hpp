#pragma once

// The frame of the background jobs (dumps, restores and copies of whole databases). A job
// command checks its arguments, copies what the job needs and returns a fresh job id at once;
// the work runs on the executor's blocking side and ends with exactly one "backup-progress"
// event, also when the body throws. Failures after the id is returned travel only in that
// event. A job command is written as:
//
//   Result<Json> some_dump(AppState& state, AppHandle& app, const std::string& connection_id,
//                          const SomeOptions& options) {
//     auto saved = find_job_connection(state, connection_id);   // "Connection not found: {}"
//     if (!saved) return fail(std::move(saved.error()));
//     // ...copy the settings, read the password with job_password, resolve the tools...
//     return start_job(app, [inputs = ...]() -> JobOutcome { return run_the_dump(inputs); });
//   }
//
// The body owns copies of its inputs and never touches the catalog, the command's arguments or
// the application state. A body that runs children through run_child has them sent SIGTERM
// when the program closes (stop_jobs_before_exit); a body that works in-process should look at
// job_stop_requested() between steps and fail when it is set, removing what it half wrote.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"
#include "models/connection.hpp"
#include "models/jobs.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// What a job body yields: success, or the one message of its "failed" event.
using JobOutcome = Result<void>;
using JobBody = std::function<JobOutcome()>;
// What a completed job has to add, such as a part of the database it could not take: the
// output_line of its event.
using JobNote = std::optional<std::string>;
using NotedJobBody = std::function<JobOutcome(JobNote& note)>;

inline constexpr const char* kBackupProgressEvent = "backup-progress";

// A restore's input path that the system would read only up to a NUL, naming another file (a
// dump's output path is refused as an export's).
inline constexpr const char* kDumpPathHoldsNul = "Dump path must not hold a NUL character";

// The event payload: job_id, status, progress, output_line (a completed job's note), error
// (always all five).
Json backup_progress_payload(const std::string& job_id, const JobOutcome& outcome,
                             const JobNote& note = std::nullopt);

// Emits the job's one "backup-progress" event. A failure of the emitter is ignored.
void emit_result(AppHandle& app, const std::string& job_id, const JobOutcome& outcome,
                 const JobNote& note = std::nullopt);

// The saved connection with exactly this id, copied out under the store's lock:
// "Connection not found: {}" when there is none.
Result<Connection> find_job_connection(AppState& state, const std::string& connection_id);

struct SyncConnections {
  Connection source;
  Connection target;
};
// Both sides of a copy: "Source connection not found: {}", then "Target connection not found:
// {}". The same id on both sides passes here; an engine refuses it where that cannot work.
Result<SyncConnections> find_sync_connections(AppState& state, const SyncOptions& options);

// The database password kept for a saved connection; empty when none is kept or the password
// store fails.
std::string job_password(AppHandle& app, const std::string& connection_id);

// Makes the job id, hands `body` to the blocking side and replies the id as a JSON string. The
// task turns the body's outcome (or what it threw: "job failed: {}") into the one event.
Json start_job(AppHandle& app, JobBody body);
// The same for a body that may leave a note for its event.
Json start_noted_job(AppHandle& app, NotedJobBody body);

// A job on one saved connection: the lookup; `side_of` builds (or refuses) what the tools are
// pointed at; the tools are resolved in `resource_dir` by `resolve`; then
// `run(side, options, tools)` is the body on the blocking side, with a copy of `options`
// (`run(side, options, tools, note)` for a body that may leave a note).
template <class Options, class SideOf, class Resolve, class Run>
Result<Json> start_side_job(AppState& state, AppHandle& app, const std::string& connection_id,
                            const Options& options, SideOf&& side_of, Resolve&& resolve, Run run) {
  auto saved = find_job_connection(state, connection_id);
  if (!saved) return fail(std::move(saved.error()));
  auto side = side_of(*saved);
  if (!side) return fail(std::move(side.error()));
  return start_noted_job(app,
                         [side = std::move(*side), options, tools = resolve(app.resource_dir()),
                          run = std::move(run)](JobNote& note) {
                           if constexpr (requires { run(side, options, tools, note); })
                             return run(side, options, tools, note);
                           else
                             return run(side, options, tools);
                         });
}

// At exit: later jobs' children are refused, running ones get SIGTERM, so that the jobs end,
// clean up and send their event before the executor is joined.
void stop_jobs_before_exit();
bool job_stop_requested();

}  // namespace marovent::commands
