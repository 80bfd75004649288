#pragma once

#include <string>

#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"
#include "models/jobs.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// MySQL/MariaDB jobs with MariaDB's client tools: each replies a job id (job_frame.hpp).
Result<Json> mysql_dump_job(AppState& state, AppHandle& app, const std::string& connection_id,
                            const MySqlBackupOptions& options);
Result<Json> mysql_restore_job(AppState& state, AppHandle& app, const std::string& connection_id,
                               const MySqlRestoreOptions& options);
Result<Json> mysql_sync_job(AppState& state, AppHandle& app, const SyncOptions& options);

}  // namespace marovent::commands
