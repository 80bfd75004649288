#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "db/live/export/export_runners.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppHandle;

namespace commands {

inline constexpr const char* kExportProgressEvent = "export-progress";
// At least this long between two "running" events.
inline constexpr std::chrono::milliseconds kProgressThrottle{250};

using db::ProgressCallback;
using ExportClock = std::function<std::chrono::steady_clock::time_point()>;

// The payload of one "export-progress" event: job_id, status, rows, error (null unless
// status is "error"), and run_id when the page named the export.
Json export_progress_event(const std::string& job_id, const char* status, std::uint64_t rows,
                           const Json& error,
                           const std::optional<std::string>& run_id = std::nullopt);

// The events of one export job, all carrying its identifier: "running" ones no more often than
// the throttle allows, counted from the job's start, then one "done" or "error".
class ExportProgress {
 public:
  ExportProgress(
      AppHandle& app, std::string job_id,
      ExportClock clock = [] { return std::chrono::steady_clock::now(); },
      std::optional<std::string> run_id = std::nullopt);

  const std::string& job_id() const { return job_id_; }
  // A "running" event with `rows`, unless one went out (or the job began) under 250 ms ago.
  void report(std::uint64_t rows);
  ProgressCallback callback() {
    return [this](std::uint64_t rows) { report(rows); };
  }
  // The final event: "done" with the row count, or "error" with 0 rows and the failure text.
  void finish(const Result<std::uint64_t>& outcome);

 private:
  AppHandle& app_;
  std::string job_id_;
  ExportClock clock_;
  std::optional<std::string> run_id_;
  std::chrono::steady_clock::time_point last_event_;
};

}  // namespace commands
}  // namespace marovent
