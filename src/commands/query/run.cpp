#include "commands/query/run.hpp"

#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "cancel/running_mysql_session.hpp"
#include "cancel/running_query.hpp"
#include "commands/catalog/catalog_reply.hpp"
#include "commands/live/live_frame.hpp"
#include "db/grid/pages/page_sql.hpp"
#include "db/live/cells/cell_cut.hpp"
#include "db/live/run/mysql_runner.hpp"
#include "db/live/run/pg_runner.hpp"
#include "db/live/run/sqlite_runner.hpp"
#include "drivers/common/error_text.hpp"
#include "models/multi_query_result.hpp"
#include "store/history.hpp"
#include "util/elapsed.hpp"
#include "util/rfc3339.hpp"
#include "util/sql/lexer.hpp"
#include "util/sql/split.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace marovent::commands {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kFirstPage = 1;
constexpr std::int64_t kDefaultPageSize = 50;
constexpr const char* kQueryEmpty = "Query cannot be empty";

// The text without White_Space at either end.
std::string trimmed(std::string_view text) {
  std::u32string chars = decode_code_points(text);
  std::size_t begin = 0, end = chars.size();
  while (begin < end && sql::is_white_space(chars[begin])) ++begin;
  while (end > begin && sql::is_white_space(chars[end - 1])) --end;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) append_utf8(out, chars[i]);
  return out;
}

// How the connection's engine reads SQL; PostgreSQL's when there is none (the run then fails
// finding it, after the checks that read the text).
sql::Dialect live_dialect(AppState& state, const std::string& connection_id) {
  auto handle = find_live(state, connection_id);
  if (!handle) return sql::Dialect::Postgres;
  if (std::holds_alternative<std::shared_ptr<db::SqliteLive>>(*handle)) return sql::Dialect::Sqlite;
  if (std::holds_alternative<std::shared_ptr<db::MySqlLive>>(*handle)) return sql::Dialect::MySql;
  return sql::Dialect::Postgres;
}

// Written after the reply, in the order of the runs; one that cannot be written is dropped:
// the run itself went through.
void record(AppState& state, HistoryRecord entry) {
  state.history.record(std::move(entry));
}

HistoryRecord history_entry(const std::string& connection_id, const std::string& query,
                            std::int64_t ms, std::optional<std::int64_t> rows,
                            std::optional<std::string> error) {
  return HistoryRecord{
      new_uuid_v4(),    connection_id, query, ms, rows, error ? "error" : "success",
      std::move(error), now_rfc3339()};
}

Result<db::PageWindow> window_of(std::optional<std::int64_t> page,
                                 std::optional<std::int64_t> page_size) {
  std::int64_t p = page.value_or(kFirstPage);
  std::int64_t s = page_size.value_or(kDefaultPageSize);
  // Refused rather than left to overflow, which C++ does not define.
  auto offset = db::page_offset(p, s);
  if (!offset) return fail(std::move(offset.error()));
  return db::PageWindow{p, s, *offset};
}

// Tells the user's own cancel from the server's interruptions (a time-out, an administrator's
// cancel or kill): only a cancel request made since the run began, for the whole connection or
// for this run, is the user's.
class CancelWatch {
 public:
  CancelWatch(const CancelRegistry& registry, const std::string& connection_id,
              const RunningQuery& run)
      : registry_(registry),
        connection_id_(connection_id),
        run_(run),
        before_(registry.cancel_requests(connection_id)) {}

  // Whether the user asked to cancel since the run began.
  bool asked() const {
    return run_.cancelled() || registry_.cancel_requests(connection_id_) != before_;
  }
  bool by_user(const db::StatementFailure& failure) const { return failure.interrupted && asked(); }
  // The failure's text as the user sees it: "Query cancelled" for the user's cancel, the
  // server's text for everything else.
  std::string text_of(db::StatementFailure failure) const {
    return by_user(failure) ? std::string(db::kQueryCancelled) : std::move(failure.text);
  }

 private:
  const CancelRegistry& registry_;
  const std::string& connection_id_;
  const RunningQuery& run_;
  std::uint64_t before_;
};

db::StatementOutcomes outcomes(db::StatementOutcome outcome) {
  db::StatementOutcomes out;
  out.push_back(std::move(outcome));
  return out;
}
db::StatementOutcomes outcomes(db::StatementOutcomes list) {
  return list;
}

// Runs the engine's statement runner over every statement on the editor's session, then
// records the run; the stop text is kept for the history. Every statement that stops the run
// has its error notice.
struct ScriptRun {
  AppState& state;
  const std::string& connection_id;
  const std::string& query;
  const std::vector<std::string>& statements;
  const db::PageWindow& window;
  Clock::time_point start;
  RunningQuery& running;
  CancelWatch cancels{state.cancel, connection_id, running};

  template <class RunOne>
  Result<MultiQueryResult> operator()(RunOne&& run_one) const {
    MultiQueryResult result;
    std::optional<std::string> stop;
    for (std::size_t i = 0; i < statements.size() && !stop; ++i) {
      for (auto& outcome : outcomes(run_one(statements[i]))) {
        if (auto* page = std::get_if<QueryResult>(&outcome)) {
          db::cut_long_cells(*page);
          result.result_sets.push_back(std::move(*page));
        } else if (auto* notice = std::get_if<StatementNotice>(&outcome)) {
          notice->statement_index = i;
          result.notices.push_back(std::move(*notice));
        } else {
          auto& failure = std::get<db::StatementFailure>(outcome);
          bool by_user = cancels.by_user(failure);
          std::optional<std::string> details;
          if (!by_user && !failure.details.empty()) details = std::move(failure.details);
          std::string text = cancels.text_of(std::move(failure));
          stop = by_user ? text : fmt::format("Statement {} failed: {}", i + 1, text);
          result.notices.push_back(StatementNotice{i, "error", std::move(text), {}, details});
        }
      }
    }
    result.execution_time_ms = elapsed_ms(start);
    std::int64_t rows = result.result_sets.empty()
                            ? 0
                            : static_cast<std::int64_t>(result.result_sets[0].rows.size());
    record(state, history_entry(connection_id, query, result.execution_time_ms, rows, stop));
    return result;
  }
};

// The single query's page, its first: a statement without rows gives an empty page, and one
// that failed after some, its failure.
Result<QueryResult> as_page(db::StatementOutcomes outcomes, const db::PageWindow& window,
                            const CancelWatch& cancels) {
  std::optional<QueryResult> first;
  for (auto& outcome : outcomes) {
    if (auto* failure = std::get_if<db::StatementFailure>(&outcome))
      return fail(cancels.text_of(std::move(*failure)));
    if (auto* page = std::get_if<QueryResult>(&outcome); page && !first) first = std::move(*page);
  }
  if (!first) return window.empty_page();
  db::cut_long_cells(*first);
  return std::move(*first);
}

}  // namespace

Result<Json> execute_query_multi(AppState& state, const std::string& connection_id,
                                 const std::string& query, std::optional<std::int64_t> page,
                                 std::optional<std::int64_t> page_size,
                                 const std::optional<std::string>& run_id) {
  const auto start = Clock::now();
  auto window = window_of(page, page_size);
  auto statements = sql::split_statements(query, live_dialect(state, connection_id));
  if (statements.empty()) return fail(kQueryEmpty);
  if (statements.size() > kMaxStatements)
    return fail(fmt::format("Too many statements: {} (max {})", statements.size(), kMaxStatements));
  if (!window) return fail(std::move(window.error()));

  RunningQuery in_flight(state.cancel, connection_id, run_id);
  ScriptRun run{state, connection_id, query, statements, *window, start, in_flight};
  auto result = with_live(
      state, connection_id, LiveUse::Editor,
      [&](db::SqliteConnection& db) {
        auto held = in_flight.holding(db);
        return run([&](const std::string& s) { return db::run_sqlite_statement(db, s, *window); });
      },
      [&](db::PgLive::Session& session) {
        auto held = in_flight.holding(session);
        return run([&](const std::string& s) {
          return db::run_pg_statement(session, s, *window, [&] { return run.cancels.asked(); });
        });
      },
      [&](db::MySqlLive& live) -> Result<MultiQueryResult> {
        // The editor's own session, so that its state carries from statement to statement and
        // from run to run.
        auto lease = live.acquire_editor();
        if (!lease) return fail(db::sanitize_error(lease.error()));
        RunningMySqlSession running(state.cancel, connection_id, lease->get());
        auto held = in_flight.holding(live, running);
        return run([&](const std::string& s) {
          return db::run_mysql_statement(lease->get(), s, *window);
        });
      });
  if (!result) return fail(std::move(result.error()));
  return to_json(*result);
}

Result<Json> execute_query(AppState& state, const std::string& connection_id,
                           const std::string& query, std::optional<std::int64_t> page,
                           std::optional<std::int64_t> page_size,
                           const std::optional<std::string>& run_id) {
  auto window = window_of(page, page_size);
  if (!window) return fail(std::move(window.error()));
  const auto start = Clock::now();
  const std::string statement = trimmed(query);
  bool reached = false;  // the connection was found and, for MySQL, a session leased
  RunningQuery in_flight(state.cancel, connection_id, run_id);
  CancelWatch cancels(state.cancel, connection_id, in_flight);
  auto run_one = [&](auto&& runner) -> Result<QueryResult> {
    reached = true;
    if (statement.empty()) return fail(kQueryEmpty);
    return as_page(outcomes(runner(statement)), *window, cancels);
  };
  auto result = with_live(
      state, connection_id, LiveUse::Editor,
      [&](db::SqliteConnection& db) {
        auto held = in_flight.holding(db);
        return run_one(
            [&](std::string_view s) { return db::run_sqlite_statement(db, s, *window); });
      },
      [&](db::PgLive::Session& session) {
        auto held = in_flight.holding(session);
        return run_one([&](std::string_view s) {
          return db::run_pg_statement(session, s, *window, [&] { return cancels.asked(); });
        });
      },
      [&](db::MySqlLive& live) -> Result<QueryResult> {
        auto lease = live.acquire_editor();
        if (!lease) return fail(db::sanitize_error(lease.error()));
        RunningMySqlSession running(state.cancel, connection_id, lease->get());
        auto held = in_flight.holding(live, running);
        return run_one(
            [&](std::string_view s) { return db::run_mysql_statement(lease->get(), s, *window); });
      });
  const std::int64_t ms = elapsed_ms(start);
  if (!result) {
    // A lease that could not be had records nothing; a missing connection is recorded.
    if (reached || result.error() == kConnectionNotFound)
      record(state, history_entry(connection_id, query, ms, std::nullopt, result.error()));
    return fail(std::move(result.error()));
  }
  result->execution_time_ms = ms;
  record(state, history_entry(connection_id, query, ms,
                              static_cast<std::int64_t>(result->rows.size()), std::nullopt));
  return to_json(*result);
}

}  // namespace marovent::commands
