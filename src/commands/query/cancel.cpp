#include "commands/query/cancel.hpp"

#include "db/error_text.hpp"

namespace marovent::commands {
namespace {

struct Cancel {
  Result<void> operator()(const db::PgCancelData& pg) const { return pg.cancel(); }
  Result<void> operator()(const db::MySqlCancelData& mysql) const {
    if (mysql.running.empty()) return fail(kNoActiveQuery);
    if (auto killed = mysql.cancel(); !killed) return fail(db::sanitize_error(killed.error()));
    return {};
  }
  Result<void> operator()(const db::SqliteInterrupt& sqlite) const {
    sqlite.interrupt();
    return {};
  }
};

}  // namespace

Result<Json> cancel_query(AppState& state, const std::string& connection_id) {
  auto handle = state.cancel.get(connection_id);
  if (!handle) return fail(kNoCancelHandle);
  // Counted before the server hears of it, so the run it stops sees it as the user's.
  state.cancel.count_cancel_request(connection_id);
  if (auto done = std::visit(Cancel{}, *handle); !done) return fail(std::move(done.error()));
  return Json();
}

}  // namespace marovent::commands
