#include "commands/query_export/export_query.hpp"

#include "cancel/running_mysql_session.hpp"
#include "commands/live/live_frame.hpp"
#include "commands/query_export/export_format.hpp"
#include "commands/query_export/export_runners.hpp"
#include "db/error_text.hpp"
#include "lib/app_state.hpp"
#include "util/uuid.hpp"

namespace marovent::commands {

Result<Json> export_query_to_file(AppState& state, AppHandle& app, const std::string& connection_id,
                                  const std::string& sql, const std::string& format,
                                  const std::string& path) {
  auto parsed = export_format_from_str(format);
  if (!parsed) return fail(std::move(parsed.error()));
  ExportProgress progress(app, new_uuid_v4());
  const ExportRequest request{sql, *parsed, path, progress.callback()};

  auto finished = [&](const Result<std::uint64_t>& outcome) -> Result<Json> {
    progress.finish(outcome);
    if (!outcome) return fail(outcome.error());
    Json reply = Json::object();
    reply["path"] = path;
    reply["rows_written"] = *outcome;
    return reply;
  };
  return with_live(
      state, connection_id,
      [&](db::SqliteConnection& connection) {
        return finished(run_sqlite_export(connection, request));
      },
      [&](db::PgLive::Session& session) {
        return finished(run_pg_export(session.conn(), request));
      },
      [&](db::MySqlLive& live) -> Result<Json> {
        auto lease = live.acquire();
        if (!lease) return fail(db::sanitize_error(lease.error()));
        auto outcome = [&] {
          // Recorded for cancel_query while the export runs on this session.
          RunningMySqlSession running(state.cancel, connection_id, lease->get());
          return run_mysql_export(lease->get(), request);
        }();
        // Before the lease goes back to the pool.
        return finished(outcome);
      });
}

}  // namespace marovent::commands
