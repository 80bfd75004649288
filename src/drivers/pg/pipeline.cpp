#include "drivers/pg/pipeline.hpp"

#include <optional>
#include <string>

#include "drivers/pg/error.hpp"
#include "drivers/pg/pipeline_reader.hpp"

namespace marovent::db {
namespace {

// Rows sent between two flush requests. The server holds its replies until asked to flush, and
// the results of one batch are read while the next is on its way, so at most two batches of
// replies are buffered on either side.
constexpr std::size_t kBatch = 256;

}  // namespace

std::expected<void, PgRowFailure> pg_exec_each_row(PGconn* conn, std::string_view sql,
                                                   std::size_t rows, const PgRowParams& params) {
  if (rows == 0) return {};
  if (pg_holds_nul(sql)) return std::unexpected(PgRowFailure{0, std::string(kPgNulRefused)});
  if (PQenterPipelineMode(conn) != 1)
    return std::unexpected(PgRowFailure{0, one_line(PQerrorMessage(conn))});

  PgPipelineReader reader(conn);
  const std::string statement(sql);
  std::optional<PgRowFailure> refused;  // found here before the row was sent
  std::size_t sent = 0;                 // rows sent
  std::size_t read = 0;                 // rows whose result has been read
  bool prepare_read = false;
  bool connected = true;
  auto read_prepare = [&] {
    if (!prepare_read) connected = reader.read_one(0);
    prepare_read = true;
  };
  if (PQsendPrepare(conn, "", statement.c_str(), 0, nullptr) != 1) {
    refused = PgRowFailure{0, one_line(PQerrorMessage(conn))};
    prepare_read = true;  // nothing was queued
  } else {
    std::vector<PgParam> row_params;
    std::vector<const char*> values;
    for (std::size_t row = 0; row < rows && !reader.failed(); ++row) {
      row_params.clear();
      params(row, row_params);
      values.clear();
      for (const auto& p : row_params) {
        if (p && pg_holds_nul(*p)) refused = PgRowFailure{row, std::string(kPgNulRefused)};
        values.push_back(p ? p->c_str() : nullptr);
      }
      if (refused) break;
      if (PQsendQueryPrepared(conn, "", static_cast<int>(values.size()), values.data(), nullptr,
                              nullptr, 0) != 1) {
        refused = PgRowFailure{row, one_line(PQerrorMessage(conn))};
        break;
      }
      ++sent;
      if (sent % kBatch != 0) continue;
      PQsendFlushRequest(conn);
      PQflush(conn);
      read_prepare();
      for (; connected && read + kBatch < sent; ++read) connected = reader.read_one(read);
      if (!connected) break;
    }
  }
  PQpipelineSync(conn);
  read_prepare();
  for (; connected && read < sent; ++read) connected = reader.read_one(read);
  if (connected) reader.read_to_sync();
  PQexitPipelineMode(conn);

  // A row the server refused was sent before the one refused here.
  if (reader.failed()) return std::unexpected(std::move(*reader.failure()));
  if (refused) return std::unexpected(std::move(*refused));
  return {};
}

namespace {

// Takes each statement's result as it is read; a failure text stops the handing on.
using TakeResult = std::function<std::optional<std::string>(std::size_t statement, PgResultPtr)>;

struct PipelinedRun {
  PgPipelineRun run;
  std::size_t failing = 0;  // the statement of run.failure, when there is one
};

// The round trip of pg_run_named_pipelined, each statement's result handed to `take` as soon as
// it is read. With `flush_each` the server is asked to send each result once it is complete
// rather than when its buffer fills, so that the caller reads one while the server runs the next.
PipelinedRun run_pipelined(PGconn* conn, std::span<const PgNamedStatement> statements,
                           bool flush_each, const TakeResult& take) {
  PgPipelineRun run;
  std::size_t failing = 0;  // the statement the failure belongs to
  auto failed = [&](std::size_t statement, std::string message) {
    run.failure = std::move(message);
    return PipelinedRun{std::move(run), statement};
  };
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const auto& s = statements[i];
    if (pg_holds_nul(s.sql)) return failed(i, std::string(kPgNulRefused));
    for (const auto& p : s.params)
      if (p && pg_holds_nul(*p)) return failed(i, std::string(kPgNulRefused));
  }
  if (PQenterPipelineMode(conn) != 1) return failed(0, one_line(PQerrorMessage(conn)));

  // What was queued, in order: a preparation or a statement, with the statement's index.
  struct Queued {
    std::size_t statement;
    bool preparation;
  };
  std::vector<Queued> queued;
  // libpq keeps single-row mode armed after a statement that returned no rows (the query
  // runner's unwrapped statements arm it) and applies it to the next pipelined query; an empty
  // query takes it, so every statement below gives its rows whole.
  bool absorbed = PQsendQueryParams(conn, "", 0, nullptr, nullptr, nullptr, nullptr, 1) == 1;
  if (!absorbed) run.failure = one_line(PQerrorMessage(conn));
  std::vector<const char*> values;
  for (std::size_t i = 0; i < statements.size() && !run.failure; ++i) {
    const auto& s = statements[i];
    const std::string name(s.name);
    const std::string sql(s.sql);
    if (s.prepare) {
      if (PQsendPrepare(conn, name.c_str(), sql.c_str(), 0, nullptr) != 1) {
        run.failure = one_line(PQerrorMessage(conn));
        failing = i;
        break;
      }
      queued.push_back({i, true});
    }
    values.clear();
    for (const auto& p : s.params) values.push_back(p ? p->c_str() : nullptr);
    const int count = static_cast<int>(values.size());
    int sent = name.empty() ? PQsendQueryParams(conn, sql.c_str(), count, nullptr, values.data(),
                                                nullptr, nullptr, 1)
                            : PQsendQueryPrepared(conn, name.c_str(), count, values.data(), nullptr,
                                                  nullptr, 1);
    if (sent != 1) {
      run.failure = one_line(PQerrorMessage(conn));
      failing = i;
      break;
    }
    queued.push_back({i, false});
    if (flush_each && PQsendFlushRequest(conn) != 1) {
      run.failure = one_line(PQerrorMessage(conn));
      failing = i;
      break;
    }
  }
  bool connected = PQpipelineSync(conn) == 1;
  if (!connected && !run.failure) run.failure = one_line(PQerrorMessage(conn));

  // The server refuses even the empty query in a failed transaction block; then its refusal is
  // the failure, and every statement after it comes back skipped.
  auto note_failure = [&](std::size_t statement, const PGresult* result) {
    if (run.failure) return;
    failing = statement;
    run.failure = pg_display_error(conn, result);
    if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE)) run.failure_state = state;
  };
  if (absorbed && connected) {
    PgResultPtr empty(PQgetResult(conn));
    connected = empty != nullptr;
    if (!connected && !run.failure) run.failure = one_line(PQerrorMessage(conn));
    if (connected && PQresultStatus(empty.get()) == PGRES_FATAL_ERROR) note_failure(0, empty.get());
    while (PgResultPtr rest{PQgetResult(conn)}) {
    }
  }
  std::size_t answered = 0;
  for (const auto& q : queued) {
    if (!connected) break;
    PgResultPtr result(PQgetResult(conn));
    if (!result) {
      if (!run.failure) {
        run.failure = one_line(PQerrorMessage(conn));
        failing = q.statement;
      }
      connected = false;
      break;
    }
    auto status = PQresultStatus(result.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
      if (q.preparation) {
        run.prepared.push_back(q.statement);
      } else if (!run.failure) {
        ++answered;
        if (auto refused = take(q.statement, std::move(result))) {
          run.failure = std::move(refused);
          failing = q.statement;
        }
      }
    } else if (status != PGRES_PIPELINE_ABORTED) {
      note_failure(q.statement, result.get());
    }
    // Each query's results end with an empty one.
    while (PgResultPtr rest{PQgetResult(conn)}) {
    }
  }
  if (connected) PgPipelineReader(conn).read_to_sync();
  PQexitPipelineMode(conn);
  // Every statement answered, or the failure says why not.
  if (!run.failure && answered != statements.size()) {
    run.failure = one_line(PQerrorMessage(conn));
    if (run.failure->empty()) run.failure = "PostgreSQL did not answer every statement sent";
    failing = answered;
  }
  return {std::move(run), failing};
}

std::vector<PgNamedStatement> unnamed(std::span<const PgStatement> statements) {
  std::vector<PgNamedStatement> out;
  out.reserve(statements.size());
  for (const auto& s : statements) out.push_back({s.sql, s.params, {}, false});
  return out;
}

}  // namespace

Result<std::vector<PgResult>> pg_exec_pipelined(PGconn* conn,
                                                std::span<const PgStatement> statements) {
  auto run = pg_run_named_pipelined(conn, unnamed(statements));
  if (run.failure) return fail(std::move(*run.failure));
  return std::move(run.results);
}

std::expected<void, PgRowFailure> pg_exec_pipelined_each(PGconn* conn,
                                                         std::span<const PgStatement> statements,
                                                         const PgTakeResult& take) {
  auto ran = run_pipelined(conn, unnamed(statements), true,
                           [&](std::size_t statement, PgResultPtr result) {
                             auto taken = take(statement, PgResult(std::move(result)));
                             return taken ? std::optional<std::string>() : std::move(taken.error());
                           });
  if (ran.run.failure)
    return std::unexpected(PgRowFailure{ran.failing, std::move(*ran.run.failure)});
  return {};
}

PgPipelineRun pg_run_named_pipelined(PGconn* conn, std::span<const PgNamedStatement> statements) {
  std::vector<PgResult> results;
  results.reserve(statements.size());
  auto run = run_pipelined(conn, statements, false, [&](std::size_t, PgResultPtr result) {
               results.emplace_back(std::move(result));
               return std::optional<std::string>();
             }).run;
  if (!run.failure) run.results = std::move(results);
  return run;
}

}  // namespace marovent::db
