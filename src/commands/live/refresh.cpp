/*
 * Checks that a registered connection still answers by running a trivial query on it. with_live
 * finds the connection and calls the one lambda that fits its engine; each turns a driver error
 * into the command's error and replies null on success.
 */
#include "commands/live/connection.hpp"
#include "commands/live/live_frame.hpp"
#include "db/drivers/mysql_live.hpp"
#include "db/drivers/pg_connect.hpp"
#include "db/error_text.hpp"
#include "lib/app_state.hpp"

namespace marovent::commands {

Result<Json> refresh_connection(AppState& state, const std::string& connection_id) {
  // The editor's session: the one whose failure the connection reports.
  return with_live(
      state, connection_id, LiveUse::Editor,
      [](db::SqliteConnection& connection) -> Result<Json> {
        auto stmt = connection.prepare("SELECT 1");
        if (!stmt) return fail(stmt.error());
        auto row = stmt->step();
        if (!row) return fail(row.error());
        // The order of the tests matters: a step that ends without a row makes `*row` false, and
        // the column is then not read.
        if (!*row || stmt->column_int64(0) != 1) return fail("SELECT 1 returned no row");
        return Json();
      },
      [](db::PgLive::Session& session) -> Result<Json> {
        auto done = db::pg_select_one(session.conn());
        if (!done) return fail(done.error());
        return Json();
      },
      [](db::MySqlLive& live) -> Result<Json> {
        auto lease = live.acquire();
        if (!lease) return fail(db::sanitize_error(lease.error()));
        auto done = db::mysql_select_one(lease->get());
        if (!done) return fail(db::sanitize_error(done.error()));
        return Json();
      });
}

}  // namespace marovent::commands
