#include <mutex>

#include "commands/live/connection.hpp"
#include "db/drivers/mysql_live.hpp"
#include "db/drivers/pg_connect.hpp"
#include "db/drivers/sqlite_live.hpp"
#include "db/error_text.hpp"
#include "lib/app_state.hpp"

namespace marovent::commands {
namespace {

Result<void> select_one(db::SqliteLive& live) {
  std::lock_guard lock(live.mutex);
  auto stmt = live.connection.prepare("SELECT 1");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row || stmt->column_int64(0) != 1) return fail("SELECT 1 returned no row");
  return {};
}

Result<void> select_one(db::PgLive& live) {
  auto session = live.lock();
  return db::pg_select_one(session.conn());
}

Result<void> select_one(db::MySqlLive& live) {
  auto lease = live.acquire();
  if (!lease) return fail(db::sanitize_error(lease.error()));
  auto done = db::mysql_select_one(lease->get());
  if (!done) return fail(db::sanitize_error(done.error()));
  return {};
}

}  // namespace

Result<Json> refresh_connection(AppState& state, const std::string& connection_id) {
  std::optional<db::DbHandle> handle;
  {
    auto pools = state.pools.lock();
    handle = pools->get(connection_id);
  }
  if (!handle) return fail("Connection not found");
  auto done = std::visit([](const auto& live) { return select_one(*live); }, *handle);
  if (!done) return fail(done.error());
  return Json();
}

}  // namespace marovent::commands
