/*
 * Carries out one grid change on a PostgreSQL session. apply_change_pg runs the shared checks,
 * then std::visit hands the change to the PgApply overload for its type. For a single-row update,
 * insert or delete, the JSON is parsed into pairs, built into a statement with its values, and run
 * in a transaction scope that commits only when the affected count is accepted. Bulk inserts and
 * rebuilds bring a scope of their own, while the remaining kinds run as one plain statement.
 */
#include <algorithm>

#include "db/grid/changes/apply_change.hpp"
#include "db/grid/changes/change_checks.hpp"
#include "db/grid/changes/json_pairs.hpp"
#include "db/grid/changes/pg_bulk_insert.hpp"
#include "db/grid/changes/pg_insert_elsewhere.hpp"
#include "db/grid/changes/statements.hpp"
#include "db/grid/changes/values.hpp"
#include "db/grid/pages/page_columns.hpp"
#include "db/grid/pages/page_sql.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/query.hpp"
#include "drivers/pg/transaction.hpp"

namespace marovent::db {
namespace {

// Keeps the order of the values, since the parameter at index 0 is the one bound to $1.
std::vector<PgParam> boxed(const std::vector<Json>& values) {
  std::vector<PgParam> params;
  params.reserve(values.size());
  for (const auto& value : values) params.push_back(pg_box_value(value));
  return params;
}

// Whether row-level security decides which rows of the table the session's role sees.
bool row_security_applies(PGconn* conn, const std::string& schema, const std::string& table) {
  auto active =
      pg_exec(conn, "SELECT row_security_active(format('%I.%I', $1::text, $2::text)::regclass)",
              {schema, table});
  // A failed lookup counts as no row security, so the caller goes on to its other messages for a
  // missing row.
  if (!active) return false;
  auto flag = active->boolean(0, 0);
  return flag && flag->value_or(false);
}

// Tells run_pg_row_statement how to explain a count of zero: an insert gets its text from
// pg_no_row_inserted, an update or delete the one from affected_count_error.
enum class RowStatement { Insert, UpdateOrDelete };

// The statement and its count check share one transaction scope, so a count other than one
// leaves the table as it was.
Result<void> run_pg_row_statement(PGconn* conn, const StatementWithValues& statement,
                                  const std::string& schema, const std::string& table,
                                  RowStatement kind = RowStatement::UpdateOrDelete) {
  auto params = boxed(statement.values);
  auto scope = PgTransaction::begin(conn);
  if (!scope) return fail(std::move(scope.error()));
  auto result = pg_exec(conn, statement.sql, params);
  if (!result) return fail(std::move(result.error()));
  if (auto wrong = affected_count_error(result->affected())) {
    // Zero rows can have several causes, so row security is asked about first, for inserts too. A
    // count of 2 or more skips both questions and fails with the text in `wrong`.
    if (result->affected() == 0 && row_security_applies(conn, schema, table))
      return fail(kNoVisibleRow);
    // No other session takes away a row that an insert has yet to make.
    if (result->affected() == 0 && kind == RowStatement::Insert)
      return fail(pg_no_row_inserted(conn, schema, table));
    return fail(std::move(*wrong));
  }
  // The commit's own result is returned because a deferred constraint may refuse the row only now.
  return scope->commit();
}

// The affected count is not looked at, so emptying a table that has no rows succeeds.
Result<void> run_one_pg(PGconn* conn, const std::string& sql) {
  auto result = pg_exec(conn, sql);
  if (!result) return fail(std::move(result.error()));
  return {};
}

// Relies on check_change having refused scripts that end their transaction: a COMMIT in the batch
// would make the statements before it permanent even if a later one failed.
Result<void> rebuild_pg_table(PGconn* conn, const RebuildTableChange& c) {
  auto scope = PgTransaction::begin(conn);
  if (!scope) return fail(std::move(scope.error()));
  auto ran = pg_exec_batch(conn, c.sql);
  if (!ran) return fail(sanitize_error(ran.error()));
  auto committed = scope->commit();
  if (!committed) return fail(sanitize_error(committed.error()));
  return {};
}

// The values the user saw of a row located by its position (its ctid), compared as the page
// showed them; none for a row located by its key, which no other row can take over.
Result<std::vector<SeenValue>> seen_values(PgLive::Session& session, const std::string& schema,
                                           const std::string& table, const JsonPairs& key,
                                           const std::string& old_data) {
  std::vector<SeenValue> seen;
  if (std::ranges::find(key, std::string_view("ctid"), &JsonPairs::value_type::first) == key.end())
    return seen;
  // An empty old_data is read as an empty object, which gives no seen values instead of a parse
  // error and needs no page shape.
  auto pairs = parse_json_pairs(old_data.empty() ? "{}" : old_data);
  if (!pairs) return fail(std::move(pairs.error()));
  if (pairs->empty()) return seen;
  auto shape = pg_page_shape(session, schema, table);
  if (!shape) return fail(std::move(shape.error()));
  for (auto& [column, value] : *pairs) {
    auto listed = std::ranges::find(shape->columns, column, &ColumnInfo::name);
    // A column that the page shape does not list keeps as_text false; the end() test must stay
    // first because `listed` is dereferenced after it.
    bool as_text = listed != shape->columns.end() && pg_page_shows_text(listed->data_type);
    seen.push_back({column, std::move(value), as_text});
  }
  return seen;
}

struct PgApply {
  PgLive::Session& session;
  // Initialised from `session`, so it must stay declared after it.
  PGconn* conn = session.conn();

  // Both JSON texts are parsed before seen_values, so a malformed one fails before the page shape
  // is asked for.
  Result<void> operator()(const UpdateChange& c) const {
    auto key = parse_json_pairs(c.primary_key);
    if (!key) return fail(std::move(key.error()));
    auto values = parse_json_pairs(c.new_data);
    if (!values) return fail(std::move(values.error()));
    auto seen = seen_values(session, c.schema, c.table, *key, c.old_data);
    if (!seen) return fail(std::move(seen.error()));
    auto statement = build_pg_update_sql(c.schema, c.table, *key, *values, *seen);
    if (!statement) return fail(std::move(statement.error()));
    return run_pg_row_statement(conn, *statement, c.schema, c.table);
  }
  Result<void> operator()(const InsertChange& c) const {
    auto values = parse_json_pairs(c.data);
    if (!values) return fail(std::move(values.error()));
    return run_pg_row_statement(conn, build_pg_insert_sql(c.schema, c.table, *values), c.schema,
                                c.table, RowStatement::Insert);
  }
  Result<void> operator()(const DeleteChange& c) const {
    auto key = parse_json_pairs(c.primary_key);
    if (!key) return fail(std::move(key.error()));
    auto seen = seen_values(session, c.schema, c.table, *key, c.old_data);
    if (!seen) return fail(std::move(seen.error()));
    auto statement = build_pg_delete_sql(c.schema, c.table, *key, *seen);
    if (!statement) return fail(std::move(statement.error()));
    return run_pg_row_statement(conn, *statement, c.schema, c.table);
  }
  Result<void> operator()(const AlterTableChange& c) const { return run_one_pg(conn, c.sql); }
  Result<void> operator()(const BulkInsertChange& c) const { return pg_bulk_insert(conn, c); }
  Result<void> operator()(const DropTableChange& c) const {
    return run_one_pg(conn, build_drop_table_sql(c.schema, c.table));
  }
  Result<void> operator()(const EmptyTableChange& c) const {
    return run_one_pg(conn, build_empty_table_sql(c.schema, c.table));
  }
  Result<void> operator()(const DdlChange& c) const { return run_one_pg(conn, c.sql); }
  Result<void> operator()(const RebuildTableChange& c) const { return rebuild_pg_table(conn, c); }
};

}  // namespace

// The overloads rely on the checks made here and do not repeat them. std::visit needs a matching
// overload for each alternative, so a new kind of change does not compile until PgApply handles
// it.
Result<void> apply_change_pg(PgLive::Session& session, const Change& change) {
  // Also a failed transaction of the user's: nothing but its end would run there.
  if (auto checked = check_change(change, pg_in_user_transaction(session), sql::Dialect::Postgres);
      !checked)
    return checked;
  return std::visit(PgApply{session}, change.value);
}

}  // namespace marovent::db
