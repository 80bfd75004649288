/*
 * Runs many statements over one PostgreSQL session in libpq's pipeline mode, without a round trip
 * for each. One function repeats a single prepared statement over many rows and reads replies
 * while still sending; the other sends a short list of statements, then reads all the results.
 * Both queue work, send a sync, read the replies in sending order up to that sync, and then leave
 * pipeline mode. Results have to be drained first, because libpq refuses to leave the mode while
 * any are pending.
 */
#include "db/drivers/pg_pipeline.hpp"

#include <optional>
#include <string>

#include "db/drivers/pg_error.hpp"
#include "db/drivers/pg_pipeline_reader.hpp"

namespace marovent::db {
namespace {

// Rows sent between two flush requests. The server holds its replies until asked to flush, and
// the results of one batch are read while the next is on its way, so at most two batches of
// replies are buffered on either side.
constexpr std::size_t kBatch = 256;

}  // namespace

std::expected<void, PgRowFailure> pg_exec_each_row(PGconn* conn, std::string_view sql,
                                                   std::size_t rows, const PgRowParams& params) {
  // With no rows the statement is not even prepared, so an error in its text goes unnoticed.
  if (rows == 0) return {};
  if (pg_holds_nul(sql)) return std::unexpected(PgRowFailure{0, std::string(kPgNulRefused)});
  if (PQenterPipelineMode(conn) != 1)
    return std::unexpected(PgRowFailure{0, one_line(PQerrorMessage(conn))});

  PgPipelineReader reader(conn);
  // libpq needs a NUL-terminated string, which a string_view does not promise.
  const std::string statement(sql);
  std::optional<PgRowFailure> refused;  // found here before the row was sent
  std::size_t sent = 0;                 // rows sent
  std::size_t read = 0;                 // rows whose result has been read
  bool prepare_read = false;
  bool connected = true;
  // The reply to the preparation comes before any row's, so it must be read first, and just once;
  // its failure is filed under row 0.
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
        // These pointers refer into row_params and hold until the next row clears it; a null
        // pointer sends SQL NULL.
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
      // This only queues the request; PQflush then pushes it out with the rows. Without it the
      // server could hold back the replies that the reads below wait for.
      PQsendFlushRequest(conn);
      PQflush(conn);
      read_prepare();
      // Reading stays one batch behind: at 256 rows sent nothing is read but the preparation, at
      // 512 rows 0 to 255 are read.
      for (; connected && read + kBatch < sent; ++read) connected = reader.read_one(read);
      if (!connected) break;
    }
  }
  // Needed after a refusal too: the rows already sent still have replies to read, and the sync
  // marks where they end.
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

Result<std::vector<PgResult>> pg_exec_pipelined(PGconn* conn,
                                                std::span<const PgStatement> statements) {
  // All texts are checked before pipeline mode is entered, so a refusal sends nothing and leaves
  // the session as it was.
  for (const auto& s : statements) {
    if (pg_holds_nul(s.sql)) return fail(std::string(kPgNulRefused));
    for (const auto& p : s.params)
      if (p && pg_holds_nul(*p)) return fail(std::string(kPgNulRefused));
  }
  if (PQenterPipelineMode(conn) != 1) return fail(one_line(PQerrorMessage(conn)));

  std::optional<std::string> failure;
  std::size_t sent = 0;
  std::vector<const char*> values;
  for (const auto& s : statements) {
    const std::string sql(s.sql);
    values.clear();
    for (const auto& p : s.params) values.push_back(p ? p->c_str() : nullptr);
    // The last argument asks for binary results; the null formats mean that parameters go as text.
    if (PQsendQueryParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 1) != 1) {
      failure = one_line(PQerrorMessage(conn));
      break;
    }
    ++sent;
  }
  bool connected = PQpipelineSync(conn) == 1;
  if (!connected && !failure) failure = one_line(PQerrorMessage(conn));

  std::vector<PgResult> results;
  results.reserve(sent);
  for (std::size_t i = 0; connected && i < sent; ++i) {
    PgResultPtr result(PQgetResult(conn));
    if (!result) {
      if (!failure) failure = one_line(PQerrorMessage(conn));
      connected = false;
      break;
    }
    auto status = PQresultStatus(result.get());
    // If the second of three statements fails, the first lands in results, the second sets the
    // failure and the third comes back as aborted, which is passed over. The caller then gets just
    // the failure.
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
      results.emplace_back(std::move(result));
    else if (status != PGRES_PIPELINE_ABORTED && !failure)
      failure = pg_display_error(conn, result.get());
    // Each statement's results end with an empty one.
    while (PgResultPtr rest{PQgetResult(conn)}) {
    }
  }
  if (connected) PgPipelineReader(conn).read_to_sync();
  PQexitPipelineMode(conn);
  if (failure) return fail(std::move(*failure));
  return results;
}

}  // namespace marovent::db
