#pragma once

#include <string>

#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"
#include "models/jobs.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// PostgreSQL jobs with the vendor's tools: each replies a job id (job_frame.hpp).
Result<Json> pg_dump_job(AppState& state, AppHandle& app, const std::string& connection_id,
                         const BackupOptions& options);
Result<Json> pg_restore_job(AppState& state, AppHandle& app, const std::string& connection_id,
                            const RestoreOptions& options);
Result<Json> db_sync_job(AppState& state, AppHandle& app, const SyncOptions& options);

}  // namespace marovent::commands
