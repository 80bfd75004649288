#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/pg/query.hpp"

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

// A statement and its parameters, as pg_exec takes them. `keep_plan` asks a session to plan the
// statement once and run it by name from then on (PgLive::Session::pipelined); without a session
// every statement is planned where it runs.
struct PgStatement {
  std::string_view sql;
  const std::vector<PgParam>& params;
  bool keep_plan = false;
};

// Runs the statements in one round trip (pipeline mode, one sync) and gives their results in
// order, values in binary as pg_exec gives them. The first failure is the error, in pg_exec's
// text; the server skips the statements after it. On return the session is out of pipeline mode
// and idle.
Result<std::vector<PgResult>> pg_exec_pipelined(PGconn* conn,
                                                std::span<const PgStatement> statements);

// Takes one statement's result (its index among those sent, from 0); an error stops the run.
using PgTakeResult = std::function<Result<void>(std::size_t statement, PgResult result)>;

// As pg_exec_pipelined, with each result handed to `take` as soon as it has arrived, while the
// server goes on with the statements after it. The first failure, the server's or take's, is
// the error, with the index of its statement; no result is handed on after it. On return the
// session is out of pipeline mode and idle.
std::expected<void, PgRowFailure> pg_exec_pipelined_each(PGconn* conn,
                                                         std::span<const PgStatement> statements,
                                                         const PgTakeResult& take);

// What one round trip of named statements gave, for the session that keeps their plans.
struct PgNamedStatement {
  std::string_view sql;
  const std::vector<PgParam>& params;
  std::string_view name;  // the server's name for `sql`; empty for an unnamed statement
  bool prepare = false;   // prepares `sql` under `name` ahead of running it, in the same trip
};
struct PgPipelineRun {
  std::vector<PgResult> results;  // one per statement, all of them unless it failed
  std::optional<std::string> failure;
  std::string failure_state;          // the failure's SQLSTATE, when the server sent one
  std::vector<std::size_t> prepared;  // statements whose preparation the server took
};
PgPipelineRun pg_run_named_pipelined(PGconn* conn, std::span<const PgNamedStatement> statements);

}  // namespace marovent::db
