#include "db/live/run/sqlite_runner.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include "db/grid/changes/apply_change.hpp"
#include "db/live/cells/sqlite_cells.hpp"
#include "db/live/run/statement_kind.hpp"

namespace marovent::db {

namespace {

// Only a cancel request interrupts a SQLite statement.
bool is_sqlite_interrupt(int code) {
  return (code & 0xff) == SQLITE_INTERRUPT;
}

}  // namespace

StatementOutcome run_sqlite_statement(SqliteConnection& db, std::string_view statement,
                                      const PageWindow& window) {
  // The library reads statement text only up to a NUL and would run what stands before it.
  if (statement.find('\0') != std::string_view::npos) return StatementFailure{kSqliteNulRefused};
  auto prepared = db.prepare(statement);
  // A cancel that lands while the statement is compiled fails the compile instead of a step.
  if (!prepared && is_sqlite_interrupt(sqlite3_errcode(db.raw())))
    return StatementFailure{kQueryCancelled, true};
  if (!prepared) return StatementFailure{std::move(prepared.error())};
  sqlite3_stmt* raw = prepared->raw();
  if (int needed = raw ? sqlite3_bind_parameter_count(raw) : 0; needed > 0)
    return StatementFailure{wrong_parameter_count(0, static_cast<std::size_t>(needed))};

  // The changes counter keeps the last INSERT/UPDATE/DELETE's count, so it only tells this
  // statement's when the running total moved.
  const sqlite3_int64 changes_before = sqlite3_total_changes64(db.raw());
  const int columns = raw ? prepared->column_count() : 0;
  QueryResult page = window.empty_page();
  std::int64_t rows = 0;
  while (raw) {
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      if (is_sqlite_interrupt(rc)) return StatementFailure{kQueryCancelled, true};
      return StatementFailure{sqlite3_errmsg(db.raw())};
    }
    if (window.keeps(rows)) {
      Json row = Json::array();
      for (int c = 0; c < columns; ++c) row.push_back(sqlite_value_to_json(*prepared, c));
      page.rows.push_back(std::move(row));
    }
    ++rows;
  }

  if (columns > 0) {
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(raw, c);
      page.columns.push_back(result_column(name ? name : "?", "TEXT"));
    }
    page.total_rows = rows;
    return page;
  }
  std::int64_t affected =
      sqlite3_total_changes64(db.raw()) == changes_before ? 0 : sqlite3_changes64(db.raw());
  return StatementNotice{0, std::string(notice_kind(statement, sql::Dialect::Sqlite)),
                         fmt::format("OK \u2014 {} rows affected", affected), affected};
}

}  // namespace marovent::db
