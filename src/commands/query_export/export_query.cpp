/*
 * Carries one export from its format word to the reply. The format is parsed first, then a
 * progress object and a request are built, and with_live runs the branch for the connection's
 * engine. Each branch attaches its connection to the in-flight query, runs that engine's exporter
 * and hands the outcome to one shared closing step, which sends the final event and builds the
 * reply.
 */
#include "commands/query_export/export_query.hpp"

#include <fmt/format.h>

#include "cancel/running_mysql_session.hpp"
#include "cancel/running_query.hpp"
#include "commands/live/live_frame.hpp"
#include "commands/query_export/export_format.hpp"
#include "commands/query_export/export_progress.hpp"
#include "commands/registrations.hpp"
#include "db/live/export/export_runners.hpp"
#include "drivers/common/error_text.hpp"
#include "lib/app_state.hpp"
#include "lib/command_builder.hpp"
#include "util/uuid.hpp"

namespace marovent::commands {

Result<Json> export_query_to_file(AppState& state, AppHandle& app, const std::string& connection_id,
                                  const std::string& sql, const std::string& format,
                                  const std::string& path,
                                  const std::optional<std::string>& run_id) {
  auto parsed = export_format_from_str(format);
  if (!parsed) return fail(std::move(parsed.error()));
  ExportProgress progress(
      app, new_uuid_v4(), [] { return std::chrono::steady_clock::now(); }, run_id);
  // The callback holds the address of progress, so progress must stay in place, neither moved nor
  // destroyed, until the exporter has returned.
  const db::ExportRequest request{sql, *parsed, path, progress.callback()};

  // Shared by the three branches so that an export that ran sends its final event once: an outcome
  // of 120 rows emits "done" with 120 and replies with rows_written 120.
  auto finished = [&](const Result<std::uint64_t>& outcome) -> Result<Json> {
    progress.finish(outcome);
    if (!outcome) return fail(outcome.error());
    Json reply = Json::object();
    reply["path"] = path;
    reply["rows_written"] = *outcome;
    return reply;
  };
  // Declared outside the branches so that it outlives with_live; a branch attaches its own
  // connection to it through holding.
  RunningQuery in_flight(state.cancel, connection_id, run_id);
  // Inside the user's open transaction the export reads what the user sees there.
  return with_live(
      state, connection_id, LiveUse::EditorWhileInTransaction,
      [&](db::SqliteConnection& connection) {
        // Kept in a named local because a discarded temporary would be destroyed before the export
        // starts; this one lasts until the return value is built.
        auto held = in_flight.holding(connection);
        return finished(db::run_sqlite_export(connection, request));
      },
      [&](db::PgLive::Session& session) {
        // Named for the same reason as in the SQLite branch, and taken before the session's raw
        // connection is used.
        auto held = in_flight.holding(session);
        return finished(db::run_pg_export(session.conn(), request));
      },
      [&](db::MySqlLive& live) -> Result<Json> {
        auto lease = live.acquire();
        if (!lease) return fail(db::sanitize_error(lease.error()));
        // The inner lambda bounds the lifetimes: held is destroyed first, then running, which it
        // was built from, and only then is the final event sent. The lease is declared outside, so
        // it lasts until this branch returns.
        auto outcome = [&] {
          // Recorded for cancel_query while the export runs on this session.
          RunningMySqlSession running(state.cancel, connection_id, lease->get());
          auto held = in_flight.holding(live, running);
          return db::run_mysql_export(lease->get(), request);
        }();
        // Before the lease goes back to the pool.
        return finished(outcome);
      });
}

Result<exports::ExportFormat> export_format_from_str(std::string_view text) {
  if (text == "csv") return exports::ExportFormat::Csv;
  if (text == "jsonl") return exports::ExportFormat::JsonLines;
  if (text == "json") return exports::ExportFormat::Json;
  return fail(fmt::format("unsupported export format: {} (csv | jsonl | json)", text));
}

void register_query_export_commands(Registry& registry) {
  // The application handle carries the progress events.
  registry.add(make_command<Inject::StateHandle>(
      "export_query_to_file", Mode::Async, export_query_to_file, arg<std::string>("connectionId"),
      arg<std::string>("sql"), arg<std::string>("format"), arg<std::string>("path"),
      arg<std::optional<std::string>>("runId")));
}

}  // namespace marovent::commands
