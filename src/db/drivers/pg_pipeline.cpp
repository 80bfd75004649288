#include "db/drivers/pg_pipeline.hpp"

#include <optional>

#include "db/drivers/pg_error.hpp"

namespace marovent::db {
namespace {

// Rows sent between two flush requests. The server holds its replies until asked to flush, and
// the results of one batch are read while the next is on its way, so at most two batches of
// replies are buffered on either side.
constexpr std::size_t kBatch = 256;

bool holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// Reads the pipeline's results in order, remembering the first that failed.
class PipelineReader {
 public:
  explicit PipelineReader(PGconn* conn) : conn_(conn) {}

  // Reads the result of the next query sent, `row` naming it (the preparation's is row 0's).
  // False when the connection gives no result any more.
  bool read_one(std::size_t row) {
    PgResultPtr result(PQgetResult(conn_));
    if (!result) {
      note(row, one_line(PQerrorMessage(conn_)));
      return false;
    }
    auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_ABORTED)
      note(row, pg_display_error(conn_, result.get()));
    // Each query's results end with an empty one.
    while (PgResultPtr rest{PQgetResult(conn_)}) {
    }
    return true;
  }

  // Reads up to and including the sync's marker.
  void read_to_sync() {
    while (true) {
      PgResultPtr result(PQgetResult(conn_));
      if (result && PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC) return;
      if (!result && PQstatus(conn_) == CONNECTION_BAD) return;
    }
  }

  void note(std::size_t row, std::string message) {
    if (!failure_) failure_ = PgRowFailure{row, std::move(message)};
  }
  bool failed() const { return failure_.has_value(); }
  std::optional<PgRowFailure>& failure() { return failure_; }

 private:
  PGconn* conn_;
  std::optional<PgRowFailure> failure_;
};

}  // namespace

std::expected<void, PgRowFailure> pg_exec_each_row(PGconn* conn, std::string_view sql,
                                                   std::size_t rows, const PgRowParams& params) {
  if (rows == 0) return {};
  if (holds_nul(sql)) return std::unexpected(PgRowFailure{0, std::string(kPgNulRefused)});
  if (PQenterPipelineMode(conn) != 1)
    return std::unexpected(PgRowFailure{0, one_line(PQerrorMessage(conn))});

  PipelineReader reader(conn);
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
        if (p && holds_nul(*p)) refused = PgRowFailure{row, std::string(kPgNulRefused)};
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

}  // namespace marovent::db
