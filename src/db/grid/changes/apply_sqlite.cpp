#include <sqlite3.h>

#include <fmt/format.h>

#include <optional>
#include <set>
#include <tuple>

#include "db/grid/changes/apply_change.hpp"
#include "db/grid/changes/change_checks.hpp"
#include "db/grid/changes/row_change.hpp"
#include "db/grid/changes/sqlite_bulk_insert.hpp"
#include "db/grid/changes/values.hpp"
#include "drivers/sqlite/transaction.hpp"

namespace marovent::db {
namespace {

Result<SqliteStatement> prepare_bound(SqliteConnection& db, std::string_view sql,
                                      const std::vector<Json>& values) {
  if (auto refused = refuse_sqlite_nul(sql); !refused) return fail(std::move(refused.error()));
  auto statement = db.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  auto needed = static_cast<std::size_t>(sqlite3_bind_parameter_count(statement->raw()));
  if (values.size() != needed) return fail(wrong_parameter_count(values.size(), needed));
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto bound =
        bind_sqlite_value(*statement, static_cast<int>(i + 1), json_to_sqlite_value(values[i]));
    if (!bound) return fail(std::move(bound.error()));
  }
  return statement;
}

// The statement and its count check share a savepoint, so a count other than one leaves the
// table as it was, inside or outside a transaction the user opened.
Result<void> run_sqlite_row_statement(SqliteConnection& db, const StatementWithValues& statement) {
  auto scope = SqliteTransaction::begin(db, SqliteTransaction::Kind::Savepoint);
  if (!scope) return fail(std::move(scope.error()));
  auto prepared = prepare_bound(db, statement.sql, statement.values);
  if (!prepared) return fail(std::move(prepared.error()));
  if (auto ran = prepared->run(); !ran) return fail(std::move(ran.error()));
  if (auto wrong = affected_count_error(static_cast<std::uint64_t>(db.changes())))
    return fail(std::move(*wrong));
  return scope->commit();
}

// Only the first statement of the text runs.
Result<void> run_one_sqlite(SqliteConnection& db, const std::string& sql) {
  auto prepared = prepare_bound(db, sql, {});
  if (!prepared) return fail(std::move(prepared.error()));
  return prepared->run();
}

Result<void> run_batch(SqliteConnection& db, const std::string& sql) {
  if (auto refused = refuse_sqlite_nul(sql); !refused) return refused;
  return db.execute(sql);
}

Result<void> insert(SqliteConnection& db, const InsertChange& c) {
  auto pairs = parse_json_pairs(c.data);
  if (!pairs) return fail(std::move(pairs.error()));
  StatementWithValues statement;
  if (pairs->empty()) {
    // SQLite refuses empty column and value lists; a row of defaults is written so.
    statement.sql = fmt::format("INSERT INTO {}.{} DEFAULT VALUES", quote_ident(c.schema),
                                quote_ident(c.table));
  } else {
    std::vector<std::string> columns;
    for (auto& [column, value] : *pairs) {
      columns.push_back(column);
      statement.values.push_back(std::move(value));
    }
    statement.sql = build_insert_sql(c.schema, c.table, columns);
  }
  return run_sqlite_row_statement(db, statement);
}

using Violation = std::tuple<std::string, std::int64_t, std::string, std::int64_t>;

Result<std::set<Violation>> foreign_key_violations(SqliteConnection& db) {
  auto statement = db.prepare("PRAGMA foreign_key_check");
  if (!statement) return fail(std::move(statement.error()));
  std::set<Violation> out;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    out.emplace(statement->column_as_text(0).value_or(""), statement->column_int64(1),
                statement->column_as_text(2).value_or(""), statement->column_int64(3));
  }
  return out;
}

// The first violation in `after` that `before` lacks, as the text a refused rebuild gives.
std::optional<std::string> new_violation(const std::set<Violation>& after,
                                         const std::set<Violation>& before) {
  for (const auto& violation : after)
    if (!before.contains(violation))
      return fmt::format(
          "the rebuild would leave rows of {} whose foreign key matches no row of {}",
          std::get<0>(violation), std::get<2>(violation));
  return std::nullopt;
}

// The rebuild script copies the table, drops it and renames the copy. With foreign keys on,
// the DROP would cascade into the children, and the pragma cannot change inside a transaction,
// so it is turned off around one transaction that is kept only when it broke no reference.
// The file's own older violations matter only when the script leaves some, so the script first
// runs under a savepoint: a clean result is kept after one check of the whole file; otherwise
// it is undone, the older violations are read, and it runs again to be checked against them.
Result<void> rebuild_sqlite_table(SqliteConnection& db, const RebuildTableChange& c) {
  if (auto refused = refuse_sqlite_nul(c.sql); !refused) return refused;
  if (sqlite3_get_autocommit(db.raw()) == 0) return fail(kRebuildInTransaction);
  if (auto off = db.execute("PRAGMA foreign_keys=OFF"); !off) return off;
  struct KeysBackOn {
    SqliteConnection& db;
    ~KeysBackOn() { (void)db.execute("PRAGMA foreign_keys=ON"); }
  } keys_back_on{db};

  auto scope = SqliteTransaction::begin(db, SqliteTransaction::Kind::Immediate);
  if (!scope) return fail(std::move(scope.error()));
  {
    auto trial = SqliteTransaction::begin(db, SqliteTransaction::Kind::Savepoint);
    if (!trial) return fail(std::move(trial.error()));
    if (auto ran = db.execute(c.sql); !ran) return ran;
    auto after = foreign_key_violations(db);
    if (!after) return fail(std::move(after.error()));
    if (after->empty()) {
      if (auto kept = trial->commit(); !kept) return kept;
      return scope->commit();
    }
  }
  auto before = foreign_key_violations(db);
  if (!before) return fail(std::move(before.error()));
  if (auto ran = db.execute(c.sql); !ran) return ran;
  auto after = foreign_key_violations(db);
  if (!after) return fail(std::move(after.error()));
  if (auto broken = new_violation(*after, *before)) return fail(std::move(*broken));
  return scope->commit();
}

struct SqliteApply {
  SqliteConnection& db;

  Result<void> operator()(const UpdateChange& c) const {
    auto statement = update_statement(c, build_update_sql);
    if (!statement) return fail(std::move(statement.error()));
    return run_sqlite_row_statement(db, *statement);
  }
  Result<void> operator()(const InsertChange& c) const { return insert(db, c); }
  Result<void> operator()(const DeleteChange& c) const {
    auto statement = delete_statement(c, build_delete_sql);
    if (!statement) return fail(std::move(statement.error()));
    return run_sqlite_row_statement(db, *statement);
  }
  Result<void> operator()(const AlterTableChange& c) const { return run_one_sqlite(db, c.sql); }
  Result<void> operator()(const BulkInsertChange& c) const { return sqlite_bulk_insert(db, c); }
  Result<void> operator()(const DropTableChange& c) const {
    return run_one_sqlite(db, build_drop_table_sql(c.schema, c.table));
  }
  Result<void> operator()(const EmptyTableChange& c) const {
    return run_one_sqlite(db, build_empty_table_sql(c.schema, c.table));
  }
  Result<void> operator()(const DdlChange& c) const { return run_batch(db, c.sql); }
  Result<void> operator()(const RebuildTableChange& c) const { return rebuild_sqlite_table(db, c); }
};

}  // namespace

// The library's prepare and batch read text only up to a NUL and would run what stands before
// it, so such a text is refused whole.
Result<void> refuse_sqlite_nul(std::string_view sql) {
  if (sql.find('\0') != std::string_view::npos) return fail(kSqliteNulRefused);
  return {};
}

Result<void> apply_change_sqlite(SqliteConnection& db, const Change& change) {
  if (auto checked =
          check_change(change, sqlite3_get_autocommit(db.raw()) == 0, sql::Dialect::Sqlite);
      !checked)
    return checked;
  return std::visit(SqliteApply{db}, change.value);
}

}  // namespace marovent::db
