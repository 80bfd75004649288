#include <fmt/format.h>

#include "db/live/export/export_output.hpp"
#include "db/live/export/validate_export.hpp"
#include "drivers/pg/handle.hpp"
#include "drivers/pg/query.hpp"
#include "drivers/pg/transaction.hpp"

namespace marovent::db {
namespace {

using exports::ExportCell;

constexpr std::string_view kFetch = "FETCH FORWARD 1000 FROM _marovent_export;";
// FETCHes sent as one message. The server runs them back to back, so it has batches to produce
// while this side writes: a round trip per 1000 rows left it idle for a wake-up on either side
// every time, and it must not run dry while a full write buffer goes to disk (8 MiB take about
// as long as it needs for 20,000 rows). Each FETCH is still one batch, taken and written before
// the next.
constexpr int kFetchesPerMessage = 32;

Result<void> send_fetches(PGconn* conn) {
  static const std::string message = [] {
    std::string text;
    for (int i = 0; i < kFetchesPerMessage; ++i) text += kFetch;
    return text;
  }();
  if (PQsendQuery(conn, message.c_str()) == 1) return {};
  return fail(pg_display_error(conn, nullptr));
}

// Reads what is left of the message in flight; nothing else may be sent before it is done.
void finish_message(PGconn* conn) {
  while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
}

// The next FETCH's batch. After a failure the server skips the message's other FETCHes; they
// are read to the end before the failed one's text is returned.
Result<PgResultPtr> next_batch(PGconn* conn) {
  PgResultPtr batch(PQgetResult(conn));
  if (!batch) return fail(pg_display_error(conn, nullptr));
  auto status = PQresultStatus(batch.get());
  if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return batch;
  auto text = pg_display_error(conn, batch.get());
  finish_message(conn);
  return fail(std::move(text));
}

std::vector<std::string> pg_column_names(const PGresult* batch) {
  std::vector<std::string> names;
  for (int c = 0; c < PQnfields(batch); ++c) names.emplace_back(PQfname(batch, c));
  return names;
}

// Types whose text is a number, which CSV writes without the guard of text.
bool is_number_type(Oid type) {
  using namespace pg_oid;
  switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return true;
    default:
      return false;
  }
}

// Writes every row of the batch: each value is the server's text, NULL is null.
Result<void> write_batch(ExportOutput& output, const PGresult* batch,
                         std::vector<ExportCell>& cells) {
  int columns = PQnfields(batch);
  cells.resize(static_cast<std::size_t>(columns));
  std::vector<bool> numbers(cells.size());
  for (int c = 0; c < columns; ++c)
    numbers[static_cast<std::size_t>(c)] = is_number_type(PQftype(batch, c));
  for (int row = 0, rows = PQntuples(batch); row < rows; ++row) {
    for (int c = 0; c < columns; ++c) {
      auto& cell = cells[static_cast<std::size_t>(c)];
      // Only an empty value can be NULL, so most cells cost two calls instead of three.
      auto length = static_cast<std::size_t>(PQgetlength(batch, row, c));
      if (length == 0 && PQgetisnull(batch, row, c)) {
        cell = std::monostate{};
      } else if (std::string_view text(PQgetvalue(batch, row, c), length);
                 numbers[static_cast<std::size_t>(c)]) {
        cell = exports::NumberText{text};
      } else {
        cell = text;
      }
    }
    if (auto written = output.write_row(cells); !written) return written;
  }
  return {};
}

// Fetches and writes until a FETCH brings no row. The next message goes out before the last
// batch of the current one is written, so the server is never without a FETCH to run (and a
// cancel meets a running one). Failures of the FETCH are "export fetch failed: {}", of writing
// the system's.
Result<void> stream_cursor(PGconn* conn, ExportOutput& output) {
  auto fetch_failed = [](std::string text) { return fail("export fetch failed: " + text); };
  if (auto sent = send_fetches(conn); !sent) return fetch_failed(std::move(sent.error()));
  std::vector<ExportCell> cells;
  for (int fetch = 1;; ++fetch) {
    auto batch = next_batch(conn);
    if (!batch) return fetch_failed(std::move(batch.error()));
    bool exhausted = PQntuples(batch->get()) == 0;
    bool last_of_message = fetch % kFetchesPerMessage == 0;
    if (exhausted || last_of_message) finish_message(conn);
    if (exhausted) return {};
    if (last_of_message) {
      if (auto sent = send_fetches(conn); !sent) return fetch_failed(std::move(sent.error()));
    }
    auto written = [&]() -> Result<void> {
      if (!output.has_columns()) {
        if (auto started = output.start_rows(pg_column_names(batch->get())); !started)
          return started;
      }
      return write_batch(output, batch->get(), cells);
    }();
    if (!written) {
      finish_message(conn);  // the FETCHes in flight, before anything else is sent
      return written;
    }
  }
}

}  // namespace

Result<std::uint64_t> run_pg_export(PGconn* conn, const ExportRequest& request) {
  auto statement = validate_export_inputs(request.sql, request.path, sql::Dialect::Postgres);
  if (!statement) return fail(std::move(statement.error()));
  auto output = ExportOutput::create(request);
  if (!output) return fail(std::move(output.error()));

  // Always undone: the export only reads.
  auto scope = PgTransaction::begin(conn, PgTransaction::Access::ReadOnly);
  if (!scope) return fail("export begin failed: " + scope.error());
  // The line feed ends a trailing line comment, which would otherwise hide the parenthesis.
  auto declared =
      pg_exec_batch(conn, fmt::format("DECLARE _marovent_export CURSOR FOR ({}\n)", *statement));
  if (!declared) return fail("export declare failed: " + declared.error());
  // The cursor's columns, before a row is fetched or a byte written.
  PgResultPtr described(PQdescribePortal(conn, "_marovent_export"));
  if (PQresultStatus(described.get()) != PGRES_COMMAND_OK)
    return fail("export declare failed: " + pg_display_error(conn, described.get()));
  if (auto checked = output->check_names(pg_column_names(described.get())); !checked)
    return fail(std::move(checked.error()));

  if (auto opened = output->write_opening(); !opened) return fail(std::move(opened.error()));
  if (auto streamed = stream_cursor(conn, *output); !streamed)
    return fail(std::move(streamed.error()));
  if (auto closed = output->write_closing(); !closed) return fail(std::move(closed.error()));
  (void)pg_exec_batch(conn, "CLOSE _marovent_export");
  scope->undo();
  return output->finish();
}

}  // namespace marovent::db
