#include "commands/table_data/change_execution.hpp"

#include "commands/live/live_frame.hpp"
#include "commands/registrations.hpp"
#include "db/grid/changes/apply_change.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {
namespace {

Result<Json> as_reply(Result<void> applied) {
  if (!applied) return fail(std::move(applied.error()));
  return Json(nullptr);
}

}  // namespace

// One session is held across every statement of the change (with_live), so no other command's
// statement falls between a BEGIN and its COMMIT: for PostgreSQL and MySQL another session than
// the editor's, for SQLite the connection.
Result<Json> execute_change(AppState& state, const std::string& connection_id,
                            const Change& change) {
  return with_live(
      state, connection_id,
      [&](db::SqliteConnection& db) { return as_reply(db::apply_change_sqlite(db, change)); },
      [&](db::PgLive::Session& session) { return as_reply(db::apply_change_pg(session, change)); },
      [&](db::MySqlLive& live) { return as_reply(db::apply_change_mysql(live, change)); });
}

void register_change_commands(Registry& registry) {
  registry.add(make_command<Inject::State>("execute_change", Mode::Async, execute_change,
                                           arg<std::string>("connectionId"),
                                           arg<Change>("change")));
}

}  // namespace marovent::commands
