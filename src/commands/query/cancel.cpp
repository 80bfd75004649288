#include "commands/query/cancel.hpp"

#include <algorithm>
#include <vector>

#include "drivers/common/error_text.hpp"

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

// Signals every run of the connection that holds a session, also after one of them failed,
// each only while it still holds it; the first failure is the answer. `skip` tells the runs the
// connection's own cancel already stops, which are only marked as cancelled.
struct RunCancels {
  std::size_t signalled = 0;
  bool others = false;  // a run that the connection's own cancel does not stop
  Result<void> first;
};
template <class Before, class Skip>
RunCancels cancel_runs(AppState& state, const std::string& connection_id,
                       const std::optional<std::string>& run_id, Before before, Skip skip) {
  RunCancels out;
  out.signalled = state.cancel.cancel_runs(connection_id, run_id, [&](const CancelHandle& target) {
    before();
    if (skip(target)) return;
    out.others = true;
    auto done = std::visit(Cancel{}, target);
    if (!done && out.first) out.first = std::move(done);
  });
  return out;
}

Result<Json> answer(Result<void> first) {
  if (!first) return fail(std::move(first.error()));
  return Json();
}

}  // namespace

Result<Json> cancel_query(AppState& state, const std::string& connection_id,
                          const std::optional<std::string>& run_id) {
  if (run_id) {
    auto runs = cancel_runs(
        state, connection_id, run_id, [] {}, [](const CancelHandle&) { return false; });
    if (runs.signalled == 0) return fail(kNoCancelHandle);
    return answer(std::move(runs.first));
  }
  auto handle = state.cancel.get(connection_id);
  // Counted once, before the server hears of it, so the run it stops sees it as the user's; a
  // request that reaches nothing is not counted.
  bool counted = false;
  bool through_handle = false;  // a run that the connection's own cancel stops
  auto count = [&] {
    if (!counted) state.cancel.count_cancel_request(connection_id);
    counted = true;
  };
  auto runs = cancel_runs(state, connection_id, std::nullopt, count, [&](const CancelHandle& run) {
    bool reached = handle && reaches(*handle, run);
    through_handle = through_handle || reached;
    return reached;
  });
  // A MySQL/MariaDB session recorded as running is running, whatever command holds it.
  if (auto* mysql = handle ? std::get_if<db::MySqlCancelData>(&*handle) : nullptr;
      mysql && !mysql->running.empty()) {
    count();
    through_handle = true;
  }
  // Nothing was stopped: said so, and the server is not asked to stop whatever it may run next.
  if (runs.signalled == 0 && !through_handle)
    return fail(handle ? kNoActiveQuery : kNoCancelHandle);
  Result<void> first;
  if (through_handle) first = std::visit(Cancel{.idle_is_fine = runs.others}, *handle);
  if (first && !runs.first) first = std::move(runs.first);
  return answer(std::move(first));
}

}  // namespace marovent::commands
