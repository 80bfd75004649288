#include "commands/query_export/export_progress.hpp"

#include <utility>

#include "lib/app_handle.hpp"

namespace marovent::commands {

Json export_progress_event(const std::string& job_id, const char* status, std::uint64_t rows,
                           const Json& error) {
  Json event = Json::object();
  event["job_id"] = job_id;
  event["status"] = status;
  event["rows"] = rows;
  event["error"] = error;
  return event;
}

ExportProgress::ExportProgress(AppHandle& app, std::string job_id, ExportClock clock)
    : app_(app), job_id_(std::move(job_id)), clock_(std::move(clock)), last_event_(clock_()) {}

void ExportProgress::report(std::uint64_t rows) {
  auto now = clock_();
  if (now - last_event_ < kProgressThrottle) return;
  last_event_ = now;
  app_.emit(kExportProgressEvent, export_progress_event(job_id_, "running", rows, nullptr));
}

void ExportProgress::finish(const Result<std::uint64_t>& outcome) {
  if (outcome) {
    app_.emit(kExportProgressEvent, export_progress_event(job_id_, "done", *outcome, nullptr));
  } else {
    app_.emit(kExportProgressEvent, export_progress_event(job_id_, "error", 0, outcome.error()));
  }
}

}  // namespace marovent::commands
