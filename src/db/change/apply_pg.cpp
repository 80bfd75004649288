/*
 * Applies one staged change to a PostgreSQL session. The change is checked first, then std::visit
 * picks the PgApply overload for its kind. Single-row updates, inserts and deletes are built into
 * a statement with values and run in a transaction that commits only if exactly one row was
 * affected. Table-level statements run directly, a rebuild script runs as a batch in its own
 * transaction, and bulk inserts are handed to pg_bulk_insert.
 */
#include "db/change/apply_change.hpp"
#include "db/change/change_checks.hpp"
#include "db/change/json_pairs.hpp"
#include "db/change/pg_bulk_insert.hpp"
#include "db/change/row_change.hpp"
#include "db/change/values.hpp"
#include "db/drivers/pg_query.hpp"
#include "db/drivers/pg_transaction.hpp"
#include "db/error_text.hpp"

namespace marovent::db {
namespace {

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
  // A failed lookup or a null flag counts as no row security, so the caller falls back to its
  // general message instead of failing on the lookup.
  if (!active) return false;
  auto flag = active->boolean(0, 0);
  return flag && flag->value_or(false);
}

// The statement and its count check share one transaction scope, so a count other than one
// leaves the table as it was.
Result<void> run_row_statement(PGconn* conn, const StatementWithValues& statement,
                               const std::string& schema, const std::string& table) {
  auto params = boxed(statement.values);
  auto scope = PgTransaction::begin(conn);
  if (!scope) return fail(std::move(scope.error()));
  auto result = pg_exec(conn, statement.sql, params);
  if (!result) return fail(std::move(result.error()));
  // Returning from here skips the commit. A count of 2 gives the ambiguous-row error, and a count
  // of 0 means the row is gone or, under row security, perhaps only hidden from this role, which
  // gets its own message. The lookup for that runs while the scope is still open.
  if (auto wrong = affected_count_error(result->affected())) {
    if (result->affected() == 0 && row_security_applies(conn, schema, table))
      return fail(kNoVisibleRow);
    return fail(std::move(*wrong));
  }
  return scope->commit();
}

Result<void> run_one(PGconn* conn, const std::string& sql) {
  // No count is checked, since these statements act on a whole table and not on one row.
  auto result = pg_exec(conn, sql);
  if (!result) return fail(std::move(result.error()));
  return {};
}

Result<void> rebuild(PGconn* conn, const RebuildTableChange& c) {
  auto scope = PgTransaction::begin(conn);
  if (!scope) return fail(std::move(scope.error()));
  // The script may hold several statements. An error in one returns before the commit, so the
  // table is not left half rebuilt. This relies on check_change having refused a script that ends
  // its own transaction.
  auto ran = pg_exec_batch(conn, c.sql);
  if (!ran) return fail(sanitize_error(ran.error()));
  auto committed = scope->commit();
  if (!committed) return fail(sanitize_error(committed.error()));
  return {};
}

struct PgApply {
  PGconn* conn;

  Result<void> operator()(const UpdateChange& c) const {
    // The shared helper turns the change into SQL and values using the PostgreSQL builder passed
    // to it. If that fails, the error returns before a transaction is opened.
    auto statement = update_statement(c, build_pg_update_sql);
    if (!statement) return fail(std::move(statement.error()));
    return run_row_statement(conn, *statement, c.schema, c.table);
  }
  Result<void> operator()(const InsertChange& c) const {
    auto values = parse_json_pairs(c.data);
    if (!values) return fail(std::move(values.error()));
    return run_row_statement(conn, build_pg_insert_sql(c.schema, c.table, *values), c.schema,
                             c.table);
  }
  Result<void> operator()(const DeleteChange& c) const {
    auto statement = delete_statement(c, build_pg_delete_sql);
    if (!statement) return fail(std::move(statement.error()));
    return run_row_statement(conn, *statement, c.schema, c.table);
  }
  Result<void> operator()(const AlterTableChange& c) const { return run_one(conn, c.sql); }
  Result<void> operator()(const BulkInsertChange& c) const { return pg_bulk_insert(conn, c); }
  Result<void> operator()(const DropTableChange& c) const {
    return run_one(conn, build_drop_table_sql(c.schema, c.table));
  }
  Result<void> operator()(const EmptyTableChange& c) const {
    return run_one(conn, build_empty_table_sql(c.schema, c.table));
  }
  Result<void> operator()(const DdlChange& c) const { return run_one(conn, c.sql); }
  Result<void> operator()(const RebuildTableChange& c) const { return rebuild(conn, c); }
};

}  // namespace

Result<void> apply_change_pg(PGconn* conn, const Change& change) {
  // Also a failed transaction of the user's: nothing but its end would run there.
  if (auto checked = check_change(change, pg_in_user_transaction(conn), sql::Dialect::Postgres);
      !checked)
    return checked;
  // std::visit needs an overload for each kind of change, so adding a kind to Change will not
  // compile until PgApply handles it.
  return std::visit(PgApply{conn}, change.value);
}

}  // namespace marovent::db
