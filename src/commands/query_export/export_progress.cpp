/*
 * Builds and emits the events that follow one export job. An exporter calls report through the
 * callback with its row count so far, the throttle drops calls that come too soon, and finish
 * sends the closing event without asking the throttle.
 */
#include "commands/query_export/export_progress.hpp"

#include <utility>

#include "lib/app_handle.hpp"

namespace marovent::commands {

Json export_progress_event(const std::string& job_id, const char* status, std::uint64_t rows,
                           const Json& error, const std::optional<std::string>& run_id) {
  Json event = Json::object();
  event["job_id"] = job_id;
  event["status"] = status;
  event["rows"] = rows;
  event["error"] = error;
  // Without an id the key is left out rather than set to null.
  if (run_id) event["run_id"] = *run_id;
  return event;
}

// last_event_ reads the member clock_, since the parameter has been moved from, so clock_ must
// stay declared before it in the class.
ExportProgress::ExportProgress(AppHandle& app, std::string job_id, ExportClock clock,
                               std::optional<std::string> run_id)
    : app_(app),
      job_id_(std::move(job_id)),
      clock_(std::move(clock)),
      run_id_(std::move(run_id)),
      last_event_(clock_()) {}

void ExportProgress::report(std::uint64_t rows) {
  auto now = clock_();
  // For a job begun at 0 ms, a report at 249 ms is dropped and one at 250 ms goes out and moves
  // the mark, so the next can pass from 500 ms.
  if (now - last_event_ < kProgressThrottle) return;
  last_event_ = now;
  app_.emit(kExportProgressEvent,
            export_progress_event(job_id_, "running", rows, nullptr, run_id_));
}

void ExportProgress::finish(const Result<std::uint64_t>& outcome) {
  if (outcome) {
    app_.emit(kExportProgressEvent,
              export_progress_event(job_id_, "done", *outcome, nullptr, run_id_));
  } else {
    // A failed outcome carries only its text, so rows is 0 even if some were reported before.
    app_.emit(kExportProgressEvent,
              export_progress_event(job_id_, "error", 0, outcome.error(), run_id_));
  }
}

}  // namespace marovent::commands
