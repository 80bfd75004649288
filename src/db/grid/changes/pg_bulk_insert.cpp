#include "db/grid/changes/pg_bulk_insert.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "db/grid/changes/apply_change.hpp"
#include "db/grid/changes/statements.hpp"
#include "db/grid/changes/values.hpp"
#include "drivers/pg/chunk_pipeline.hpp"
#include "drivers/pg/pipeline.hpp"
#include "drivers/pg/transaction.hpp"

namespace marovent::db {
namespace {

// Rows of one multi-row statement: few enough statements that the server's work per statement
// stops counting, within the protocol's 65535 parameters of a statement.
constexpr std::size_t kPgChunkRows = 1000;
constexpr std::size_t kMaxParams = 65'535;

std::size_t pg_rows_per_chunk(std::size_t columns) {
  return std::max<std::size_t>(1, std::min(kPgChunkRows, kMaxParams / columns));
}

// One prepared single-row statement for `count` rows from `first`, pipelined; each row's
// parameters are made as it is sent. The failure's row counts from `first`.
std::expected<void, PgRowFailure> pg_insert_row_by_row(PGconn* conn, const BulkInsertChange& c,
                                                       std::size_t first, std::size_t count) {
  const std::string sql = build_pg_bulk_insert_sql(c.schema, c.table, c.columns);
  auto inserted =
      pg_exec_each_row(conn, sql, count, [&](std::size_t i, std::vector<PgParam>& params) {
        for (const auto& value : c.rows[first + i]) params.push_back(pg_box_value(value));
      });
  if (!inserted) inserted.error().row += first;
  return inserted;
}

std::string pg_row_failed(const PgRowFailure& failure) {
  return fmt::format("row {}: {}", failure.row + 1, failure.message);
}

// Multi-row statements of up to pg_rows_per_chunk rows, pipelined, each chunk in a savepoint.
// A chunk the server refuses is undone and its rows run again one by one to find the failing
// row and that row's own error; a chunk that cannot be sent whole (a short row, a NUL) goes the
// same way.
std::expected<void, PgRowFailure> insert_in_chunks(PGconn* conn, const BulkInsertChange& c) {
  const std::size_t columns = c.columns.size();
  const std::size_t per_chunk = pg_rows_per_chunk(columns);
  const std::size_t rows = c.rows.size();
  const std::size_t chunks = (rows + per_chunk - 1) / per_chunk;
  const std::size_t tail = rows % per_chunk;
  PgChunkStatements statements;
  if (rows >= per_chunk)
    statements.each = build_pg_multirow_insert_sql(c.schema, c.table, c.columns, per_chunk);
  if (tail != 0) statements.last = build_pg_multirow_insert_sql(c.schema, c.table, c.columns, tail);

  PgTextParams params;
  auto chunk_params = [&](std::size_t chunk) -> Result<std::span<const char* const>> {
    params.clear();
    const std::size_t end = std::min(rows, (chunk + 1) * per_chunk);
    for (std::size_t row = chunk * per_chunk; row < end; ++row) {
      if (c.rows[row].size() != columns)
        return fail(wrong_parameter_count(c.rows[row].size(), columns));
      for (const auto& value : c.rows[row])
        if (!params.add(value)) return fail(std::string(kPgNulRefused));
    }
    return params.values();
  };
  auto ran = pg_exec_chunks(conn, statements, chunks, chunk_params);
  if (ran) return {};

  const std::size_t first = ran.error().chunk * per_chunk;
  PgRowFailure failure{first, std::move(ran.error().message)};
  if (ran.error().undone) {
    auto again = pg_insert_row_by_row(conn, c, first, std::min(per_chunk, rows - first));
    if (!again) failure = std::move(again.error());
  }
  return std::unexpected(std::move(failure));
}

}  // namespace

Result<void> pg_bulk_insert(PGconn* conn, const BulkInsertChange& c) {
  auto scope = PgTransaction::begin(conn);
  if (!scope) return fail(std::move(scope.error()));
  // Without columns there is nothing to put in a multi-row statement: such rows keep the
  // single-row one, and its error.
  auto inserted = c.columns.empty() ? pg_insert_row_by_row(conn, c, 0, c.rows.size())
                                    : insert_in_chunks(conn, c);
  if (!inserted) return fail(pg_row_failed(inserted.error()));
  return scope->commit();
}

}  // namespace marovent::db
