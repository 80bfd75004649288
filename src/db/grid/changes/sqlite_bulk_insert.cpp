#include "db/grid/changes/sqlite_bulk_insert.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>

#include "db/grid/changes/apply_change.hpp"
#include "db/grid/changes/statements.hpp"
#include "db/grid/changes/values.hpp"
#include "drivers/sqlite/transaction.hpp"

namespace marovent::db {
namespace {

// Rows of one multi-row statement: enough that the cost of a statement's run stops counting.
constexpr std::size_t kSqliteChunkRows = 1000;

std::size_t sqlite_rows_per_chunk(SqliteConnection& db, std::size_t columns) {
  const auto limit =
      static_cast<std::size_t>(sqlite3_limit(db.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  return std::max<std::size_t>(1, std::min(kSqliteChunkRows, limit / columns));
}

std::string sqlite_row_failed(std::size_t row, const std::string& error) {
  return fmt::format("row {}: {}", row + 1, error);
}

Result<SqliteStatement> prepare(SqliteConnection& db, const std::string& sql) {
  if (auto refused = refuse_sqlite_nul(sql); !refused) return fail(std::move(refused.error()));
  return db.prepare(sql);
}

// Binds rows [first, end) from parameter 1 on, each value in place.
Result<void> bind_rows(SqliteStatement& statement, const BulkInsertChange& c, std::size_t first,
                       std::size_t end) {
  int index = 1;
  for (std::size_t row = first; row < end; ++row)
    for (const auto& value : c.rows[row])
      if (auto bound = bind_sqlite_json(statement, index++, value); !bound) return bound;
  return {};
}

// One statement of one row, run for rows [first, end).
Result<void> sqlite_insert_row_by_row(SqliteConnection& db, const BulkInsertChange& c,
                                      std::size_t first, std::size_t end) {
  if (first == end) return {};
  auto statement = prepare(db, build_insert_sql("main", c.table, c.columns));
  if (!statement) return fail(sqlite_row_failed(first, statement.error()));
  for (std::size_t row = first; row < end; ++row) {
    if (c.rows[row].size() != c.columns.size())
      return fail(
          sqlite_row_failed(row, wrong_parameter_count(c.rows[row].size(), c.columns.size())));
    statement->reset();
    if (auto bound = bind_rows(*statement, c, row, row + 1); !bound)
      return fail(sqlite_row_failed(row, bound.error()));
    if (auto ran = statement->run(); !ran) return fail(sqlite_row_failed(row, ran.error()));
  }
  return {};
}

// Runs rows [first, end) as one statement in a savepoint of its own. When SQLite refuses the
// statement, the chunk is undone and its rows run one by one to name the failing row with its
// own error; should they all go in, the chunk's error is its first row's.
Result<void> insert_chunk(SqliteConnection& db, std::optional<SqliteStatement>& statement,
                          const BulkInsertChange& c, std::size_t first, std::size_t end) {
  auto row_by_row_after = [&](const std::string& error) -> Result<void> {
    if (auto again = sqlite_insert_row_by_row(db, c, first, end); !again) return again;
    return fail(sqlite_row_failed(first, error));
  };
  const bool whole = std::all_of(c.rows.begin() + first, c.rows.begin() + end,
                                 [&](const auto& row) { return row.size() == c.columns.size(); });
  if (!whole) return sqlite_insert_row_by_row(db, c, first, end);
  if (!statement) {
    auto prepared = prepare(db, build_multirow_insert_sql("main", c.table, c.columns, end - first));
    if (!prepared) return row_by_row_after(prepared.error());
    statement.emplace(std::move(*prepared));
  }
  Result<void> ran;
  {
    auto scope = SqliteTransaction::begin(db, SqliteTransaction::Kind::Savepoint);
    if (!scope) return fail(sqlite_row_failed(first, scope.error()));
    statement->reset();
    ran = bind_rows(*statement, c, first, end);
    if (ran) ran = statement->run();
    if (ran) ran = scope->commit();
    // A failed statement is let go before its savepoint is rolled back.
    if (!ran) statement->reset();
  }
  if (!ran) return row_by_row_after(ran.error());
  return {};
}

}  // namespace

Result<void> sqlite_bulk_insert(SqliteConnection& db, const BulkInsertChange& c) {
  auto scope = SqliteTransaction::begin(db, SqliteTransaction::Kind::Savepoint);
  if (!scope) return fail(std::move(scope.error()));
  const std::size_t rows = c.rows.size();
  if (c.columns.empty()) {
    // Nothing to put in a multi-row statement: such rows keep the single-row one, and its error.
    if (auto inserted = sqlite_insert_row_by_row(db, c, 0, rows); !inserted) return inserted;
  } else {
    const std::size_t per_chunk = sqlite_rows_per_chunk(db, c.columns.size());
    std::optional<SqliteStatement> full, tail;  // prepared when first needed
    for (std::size_t first = 0; first < rows; first += per_chunk) {
      const std::size_t end = std::min(rows, first + per_chunk);
      auto& statement = end - first == per_chunk ? full : tail;
      if (auto inserted = insert_chunk(db, statement, c, first, end); !inserted) return inserted;
    }
  }
  return scope->commit();
}

}  // namespace marovent::db
