/*
 * Runs background jobs and reports how they end. Starting one makes an id, puts the body on the
 * shared executor's blocking side and returns the id without waiting; the body's outcome later
 * goes out as an event with the same id. The lookups copy saved connections out of the store, so a
 * body needs no lock on it. One atomic flag, set at exit and not cleared here, tells running
 * bodies to stop.
 */
#include "commands/jobs/job_frame.hpp"

#include <algorithm>
#include <atomic>
#include <exception>

#include <fmt/format.h>

#include "commands/catalog/keychain.hpp"
#include "runtime/executor.hpp"
#include "store/connections.hpp"
#include "util/child_process.hpp"
#include "util/uuid.hpp"

namespace marovent::commands {
namespace {

std::atomic<bool> stopping{false};

Result<std::vector<Connection>> saved_connections(AppState& state) {
  auto store = state.store.lock();
  if (!store) return fail(std::move(store.error()));
  return catalog::get_connections(**store);
}

// The pointer looks into the caller's vector and lasts only as long as it does, which is why the
// lookups return copies.
const Connection* by_id(const std::vector<Connection>& connections, const std::string& id) {
  auto it = std::ranges::find(connections, id, &Connection::id);
  return it == connections.end() ? nullptr : &*it;
}

// Turning an exception into a failed outcome lets start_noted_job go on to its event.
JobOutcome run_body(const NotedJobBody& body, JobNote& note) {
  try {
    return body(note);
  } catch (const std::exception& e) {
    return fail(fmt::format("job failed: {}", e.what()));
  } catch (...) {
    return fail("job failed: unknown error");
  }
}

}  // namespace

Json backup_progress_payload(const std::string& job_id, const JobOutcome& outcome,
                             const JobNote& note) {
  Json payload = Json::object();
  payload["job_id"] = job_id;
  payload["status"] = outcome ? "completed" : "failed";
  payload["progress"] = outcome ? Json(1.0) : Json(nullptr);
  // A note left by a job that then failed is dropped; only its error is sent.
  payload["output_line"] = outcome && note ? Json(*note) : Json(nullptr);
  payload["error"] = outcome ? Json(nullptr) : Json(outcome.error());
  return payload;
}

void emit_result(AppHandle& app, const std::string& job_id, const JobOutcome& outcome,
                 const JobNote& note) {
  try {
    app.emit(kBackupProgressEvent, backup_progress_payload(job_id, outcome, note));
  } catch (...) {
    // The outcome is lost; nothing else can be told about the job.
  }
}

Result<Connection> find_job_connection(AppState& state, const std::string& connection_id) {
  auto connections = saved_connections(state);
  if (!connections) return fail(std::move(connections.error()));
  const Connection* found = by_id(*connections, connection_id);
  if (!found) return fail(fmt::format("Connection not found: {}", connection_id));
  return *found;
}

Result<SyncConnections> find_sync_connections(AppState& state, const SyncOptions& options) {
  auto connections = saved_connections(state);
  if (!connections) return fail(std::move(connections.error()));
  const Connection* source = by_id(*connections, options.source_connection_id);
  if (!source)
    return fail(fmt::format("Source connection not found: {}", options.source_connection_id));
  const Connection* target = by_id(*connections, options.target_connection_id);
  if (!target)
    return fail(fmt::format("Target connection not found: {}", options.target_connection_id));
  return SyncConnections{*source, *target};
}

std::string job_password(AppHandle& app, const std::string& connection_id) {
  auto password = get_connection_password_internal(app, connection_id);
  if (!password || !*password) return "";
  return std::move(**password);
}

Json start_job(AppHandle& app, JobBody body) {
  // The note is left unset, so output_line is null in the event.
  return start_noted_job(app, [body = std::move(body)](JobNote&) { return body(); });
}

Json start_noted_job(AppHandle& app, NotedJobBody body) {
  std::string job_id = new_uuid_v4();
  // The task owns job_id and body but holds app by reference, so app must outlive it.
  runtime::Executor::shared().spawn_blocking([&app, job_id, body = std::move(body)]() mutable {
    JobNote note;
    JobOutcome outcome = run_body(body, note);
    body = nullptr;  // the inputs go before the event, so that nothing outlives the job
    emit_result(app, job_id, outcome, note);
  });
  return Json(job_id);
}

void stop_jobs_before_exit() {
  // The flag goes up first, so that a body resuming after its child was terminated already finds
  // job_stop_requested() true.
  stopping = true;
  terminate_children();
}

bool job_stop_requested() {
  return stopping;
}

}  // namespace marovent::commands
