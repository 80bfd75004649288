#include <fmt/format.h>

#include <algorithm>

#include "db/change/apply_change.hpp"
#include "db/change/row_change.hpp"
#include "db/change/values.hpp"
#include "db/drivers/mysql_conn.hpp"
#include "db/drivers/mysql_statement.hpp"
#include "db/error_text.hpp"
#include "db/mysql/qualified.hpp"

namespace marovent::db {
namespace {

// One statement holds at most this many placeholders.
constexpr std::size_t kMaxPlaceholders = 65'535;

Result<void> sanitized(Result<void> r) {
  if (!r) return fail(sanitize_error(r.error()));
  return {};
}

Result<void> query(MYSQL* session, std::string_view sql) {
  if (mysql_real_query(session, sql.data(), sql.size()) != 0)
    return fail(mysql_error_text(session));
  if (MYSQL_RES* rows = mysql_store_result(session)) mysql_free_result(rows);
  return {};
}

Result<void> run_row_statement(MySqlLive& live, const StatementWithValues& statement) {
  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  auto ran = mysql_run(lease->get(), statement.sql, bind_mysql_params(statement.values));
  if (!ran) return fail(sanitize_error(ran.error()));
  // LIMIT 1 bounds the count to 0 or 1, so nothing beyond one row can have changed.
  if (auto wrong = affected_count_error(ran->affected())) return fail(std::move(*wrong));
  return {};
}

Result<void> run_one(MySqlLive& live, const std::string& sql) {
  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  return sanitized(query(lease->get(), sql));
}

// A unit of work on one session: a transaction, or a savepoint when the session already has one
// open, undone unless committed.
class MySqlScope {
 public:
  static Result<MySqlScope> begin(MYSQL* session) {
    unsigned status = 0;
    mariadb_get_infov(session, MARIADB_CONNECTION_SERVER_STATUS, &status);
    bool savepoint = (status & SERVER_STATUS_IN_TRANS) != 0;
    auto begun = query(session, savepoint ? "SAVEPOINT marovent_scope" : "START TRANSACTION");
    if (!begun) return fail(std::move(begun.error()));
    return MySqlScope(session, savepoint);
  }
  MySqlScope(MySqlScope&& other) noexcept
      : session_(std::exchange(other.session_, nullptr)), savepoint_(other.savepoint_) {}
  ~MySqlScope() {
    if (!session_) return;
    (void)query(session_, savepoint_ ? "ROLLBACK TO SAVEPOINT marovent_scope" : "ROLLBACK");
    if (savepoint_) (void)query(session_, "RELEASE SAVEPOINT marovent_scope");
  }
  Result<void> commit() {
    auto done = query(session_, savepoint_ ? "RELEASE SAVEPOINT marovent_scope" : "COMMIT");
    if (done) session_ = nullptr;
    return done;
  }

 private:
  MySqlScope(MYSQL* session, bool savepoint) : session_(session), savepoint_(savepoint) {}
  MYSQL* session_;
  bool savepoint_;
};

Result<std::size_t> max_allowed_packet(MYSQL* session) {
  auto r = mysql_run(session, "SELECT @@max_allowed_packet");
  if (!r) return fail(std::move(r.error()));
  auto row = r->fetch();
  if (!row) return fail(std::move(row.error()));
  if (!*row || r->is_null(0)) return std::size_t{16 << 20};
  return static_cast<std::size_t>(std::stoull(std::string(r->bytes(0))));
}

// What one value adds to the execute packet, roughly: its bytes and a length prefix.
std::size_t bound_size(const MySqlParam& param) {
  if (const auto* text = std::get_if<std::string>(&param)) return text->size() + 9;
  return 9;
}

// The rows go in chunks that stay within the placeholder limit and well under the session's
// packet limit (a larger execute fails and drops the session), all in one unit of work.
Result<void> bulk_insert(MySqlLive& live, const BulkInsertChange& c) {
  if (c.columns.empty() || c.rows.empty()) return fail(kBulkNeedsRows);
  for (std::size_t i = 0; i < c.rows.size(); ++i)
    if (c.rows[i].size() != c.columns.size())
      return fail(fmt::format("row {}: {}", i + 1,
                              wrong_parameter_count(c.rows[i].size(), c.columns.size())));

  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  MYSQL* session = lease->get();
  auto packet = max_allowed_packet(session);
  if (!packet) return fail(sanitize_error(packet.error()));
  const std::size_t budget = *packet / 2;
  const std::size_t rows_per_chunk = std::max<std::size_t>(1, kMaxPlaceholders / c.columns.size());

  auto scope = MySqlScope::begin(session);
  if (!scope) return fail(sanitize_error(scope.error()));
  std::vector<MySqlParam> params;
  std::size_t next = 0;
  while (next < c.rows.size()) {
    params.clear();
    std::size_t bytes = 0;
    std::size_t end = next;
    while (end < c.rows.size() && end - next < rows_per_chunk) {
      const std::size_t mark = params.size();
      std::size_t row_bytes = 0;
      for (const auto& value : c.rows[end]) {
        params.push_back(json_to_mysql_param(value));
        row_bytes += bound_size(params.back());
      }
      // A row that would cross the budget starts the next chunk, unless it is the first.
      if (end > next && bytes + row_bytes > budget) {
        params.resize(mark);
        break;
      }
      bytes += row_bytes;
      ++end;
    }
    auto sql = mysql_build_bulk_insert_sql(c.schema, c.table, c.columns, end - next);
    auto ran = mysql_run(session, sql, params);
    if (!ran) return fail(sanitize_error(ran.error()));
    next = end;
  }
  return sanitized(scope->commit());
}

struct MySqlApply {
  MySqlLive& live;

  Result<void> operator()(const UpdateChange& c) const {
    auto statement = update_statement(c, mysql_build_update_sql);
    if (!statement) return fail(std::move(statement.error()));
    return run_row_statement(live, *statement);
  }
  Result<void> operator()(const InsertChange& c) const {
    auto pairs = parse_json_pairs(c.data);
    if (!pairs) return fail(std::move(pairs.error()));
    return run_row_statement(live, mysql_build_insert_sql(c.schema, c.table, *pairs));
  }
  Result<void> operator()(const DeleteChange& c) const {
    auto statement = delete_statement(c, mysql_build_delete_sql);
    if (!statement) return fail(std::move(statement.error()));
    return run_row_statement(live, *statement);
  }
  Result<void> operator()(const AlterTableChange& c) const { return run_one(live, c.sql); }
  Result<void> operator()(const BulkInsertChange& c) const { return bulk_insert(live, c); }
  Result<void> operator()(const DropTableChange& c) const {
    return run_one(live, mysql_build_drop_sql(c.schema, c.table));
  }
  Result<void> operator()(const EmptyTableChange& c) const {
    return run_one(live, mysql_build_empty_sql(c.schema, c.table));
  }
  // Statements the schema comparison stages: one statement on one session, since sessions
  // connect without multi-statement support and a second statement is refused by the server.
  Result<void> operator()(const DdlChange& c) const { return run_one(live, c.sql); }
  Result<void> operator()(const RebuildTableChange&) const { return fail(kPostgresOnly); }
};

}  // namespace

Result<void> apply_change_mysql(MySqlLive& live, const Change& change) {
  return std::visit(MySqlApply{live}, change.value);
}

}  // namespace marovent::db
