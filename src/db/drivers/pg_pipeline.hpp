#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/drivers/pg_query.hpp"

namespace marovent::db {

// The first row of a pipelined run that failed: its index from 0 and the display text of
// `pg_display_error` (or the NUL refusal of `pg_exec`).
struct PgRowFailure {
  std::size_t row;
  std::string message;
};

// Fills the parameters of row `row` (from 0); called just before that row is sent, so only one
// row's parameters exist at a time.
using PgRowParams = std::function<void(std::size_t row, std::vector<PgParam>& params)>;

// Prepares `sql` once (text parameters, types inferred by the server) and runs it for `rows` rows
// in pipeline mode: rows are sent without waiting for each other's results, which are read back
// in order, so the failing row is the first that failed. A failure of the preparation is row 0's.
// Rows after a failure are not sent. On return the session is out of pipeline mode and idle.
std::expected<void, PgRowFailure> pg_exec_each_row(PGconn* conn, std::string_view sql,
                                                   std::size_t rows, const PgRowParams& params);

// A statement and its parameters, as pg_exec takes them.
struct PgStatement {
  std::string_view sql;
  const std::vector<PgParam>& params;
};

// Runs the statements in one round trip (pipeline mode, one sync) and gives their results in
// order, values in binary as pg_exec gives them. The first failure is the error, in pg_exec's
// text; the server skips the statements after it. On return the session is out of pipeline mode
// and idle.
Result<std::vector<PgResult>> pg_exec_pipelined(PGconn* conn,
                                                std::span<const PgStatement> statements);

}  // namespace marovent::db
