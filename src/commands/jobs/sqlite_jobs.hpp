#pragma once

#include <string>

#include "commands/jobs/job_frame.hpp"
#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"
#include "models/jobs.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// SQLite jobs, in-process on the saved connection's file (its `host`): no tool, no password.
// Each replies a job id (job_frame.hpp); a connection of another engine is refused at once.
Result<Json> sqlite_dump_job(AppState& state, AppHandle& app, const std::string& connection_id,
                             const SqliteBackupOptions& options);
Result<Json> sqlite_restore_job(AppState& state, AppHandle& app, const std::string& connection_id,
                                const SqliteRestoreOptions& options);
Result<Json> sqlite_sync_job(AppState& state, AppHandle& app, const SyncOptions& options);

// The job bodies. The dump reads its source read-only and puts the text at `file_path` only
// once it is whole and on disk: a failed dump leaves what was there. The restore and the sync
// change their target all at once or not at all (restore_sqlite).
JobOutcome run_sqlite_dump(const std::string& database_path, const std::string& file_path);
JobOutcome run_sqlite_restore(const std::string& database_path, const std::string& file_path,
                              bool clean);
JobOutcome run_sqlite_sync(const std::string& source_path, const std::string& target_path);

}  // namespace marovent::commands
