#include "commands/query/cancel.hpp"

#include <algorithm>
#include <vector>

#include "db/error_text.hpp"

namespace marovent::commands {
namespace {

struct Cancel {
  // A MySQL/MariaDB handle with no session recorded fails, unless other runs were reached.
  bool idle_is_fine = false;

  Result<void> operator()(const db::PgCancelData& pg) const { return pg.cancel(); }
  Result<void> operator()(const db::MySqlCancelData& mysql) const {
    if (mysql.running.empty()) {
      if (idle_is_fine) return {};
      return fail(kNoActiveQuery);
    }
    if (auto killed = mysql.cancel(); !killed) return fail(db::sanitize_error(killed.error()));
    return {};
  }
  Result<void> operator()(const db::SqliteInterrupt& sqlite) const {
    sqlite.interrupt();
    return {};
  }
};

// Whether cancelling through the connection's handle already stops the run holding `target`:
// false for a run left on a connection that was replaced since it began.
bool reaches(const CancelHandle& handle, const CancelHandle& target) {
  if (auto* pg = std::get_if<db::PgCancelData>(&handle)) {
    auto* run = std::get_if<db::PgCancelData>(&target);
    return run && run->token == pg->token;
  }
  if (auto* sqlite = std::get_if<db::SqliteInterrupt>(&handle)) {
    auto* run = std::get_if<db::SqliteInterrupt>(&target);
    return run && run->same_connection(*sqlite);
  }
  auto& mysql = std::get<db::MySqlCancelData>(handle);
  auto* run = std::get_if<db::MySqlCancelData>(&target);
  return run && std::ranges::all_of(run->running, [&](std::int64_t id) {
           return std::ranges::find(mysql.running, id) != mysql.running.end();
         });
}

// Cancels every target, also after one of them failed; the first failure is the answer.
Result<Json> cancel_all(const std::vector<CancelHandle>& targets, Result<void> first = {}) {
  for (const auto& target : targets) {
    auto done = std::visit(Cancel{}, target);
    if (!done && first) first = std::move(done);
  }
  if (!first) return fail(std::move(first.error()));
  return Json();
}

}  // namespace

Result<Json> cancel_query(AppState& state, const std::string& connection_id,
                          const std::optional<std::string>& run_id) {
  if (run_id) {
    auto runs = state.cancel.cancel_runs(connection_id, run_id);
    if (runs.empty()) return fail(kNoCancelHandle);
    return cancel_all(runs);
  }
  auto handle = state.cancel.get(connection_id);
  auto runs = state.cancel.cancel_runs(connection_id, std::nullopt);
  if (handle) std::erase_if(runs, [&](const CancelHandle& run) { return reaches(*handle, run); });
  if (!handle && runs.empty()) return fail(kNoCancelHandle);
  // Counted before the server hears of it, so the run it stops sees it as the user's.
  state.cancel.count_cancel_request(connection_id);
  Result<void> first;
  if (handle) first = std::visit(Cancel{.idle_is_fine = !runs.empty()}, *handle);
  return cancel_all(runs, std::move(first));
}

}  // namespace marovent::commands
