#include <fmt/format.h>

#include "commands/query_export/export_output.hpp"
#include "commands/query_export/pg_export_scope.hpp"
#include "commands/query_export/validate_export.hpp"
#include "db/drivers/pg_handle.hpp"
#include "db/drivers/pg_query.hpp"

namespace marovent::commands {
namespace {

using exports::ExportCell;

constexpr const char* kFetch = "FETCH FORWARD 1000 FROM _marovent_export";

// The result of what was sent last, read to its end; the failed one when it failed.
Result<db::PgResultPtr> receive(PGconn* conn) {
  db::PgResultPtr kept;
  std::optional<std::string> failure;
  while (PGresult* next = PQgetResult(conn)) {
    db::PgResultPtr result(next);
    auto status = PQresultStatus(next);
    if (!failure && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
      failure = db::pg_display_error(conn, next);
    kept = std::move(result);
  }
  if (failure) return fail(std::move(*failure));
  if (!kept) return fail(db::pg_display_error(conn, nullptr));
  return kept;
}

Result<void> send_fetch(PGconn* conn) {
  if (PQsendQuery(conn, kFetch) == 1) return {};
  return fail(db::pg_display_error(conn, nullptr));
}

std::vector<std::string> column_names(const PGresult* batch) {
  std::vector<std::string> names;
  for (int c = 0; c < PQnfields(batch); ++c) names.emplace_back(PQfname(batch, c));
  return names;
}

// Writes every row of the batch: each value is the server's text, NULL is null.
Result<void> write_batch(ExportOutput& output, const PGresult* batch,
                         std::vector<ExportCell>& cells) {
  int columns = PQnfields(batch);
  cells.resize(static_cast<std::size_t>(columns));
  for (int row = 0, rows = PQntuples(batch); row < rows; ++row) {
    for (int c = 0; c < columns; ++c) {
      // Only an empty value can be NULL, so most cells cost two calls instead of three.
      auto length = static_cast<std::size_t>(PQgetlength(batch, row, c));
      if (length == 0 && PQgetisnull(batch, row, c)) {
        cells[static_cast<std::size_t>(c)] = std::monostate{};
      } else {
        cells[static_cast<std::size_t>(c)] = std::string_view(PQgetvalue(batch, row, c), length);
      }
    }
    if (auto written = output.write_row(cells); !written) return written;
  }
  return {};
}

// Fetches and writes until a FETCH brings no row. The next FETCH goes out before the current
// batch is written, so the server produces rows while the file is written (and a cancel meets a
// running FETCH). Failures of the FETCH are "export fetch failed: {}", of writing the system's.
Result<void> stream_cursor(PGconn* conn, ExportOutput& output) {
  auto fetch_failed = [](std::string text) { return fail("export fetch failed: " + text); };
  if (auto sent = send_fetch(conn); !sent) return fetch_failed(std::move(sent.error()));
  std::vector<ExportCell> cells;
  for (;;) {
    auto batch = receive(conn);
    if (!batch) return fetch_failed(std::move(batch.error()));
    if (PQntuples(batch->get()) == 0) return {};
    if (auto sent = send_fetch(conn); !sent) return fetch_failed(std::move(sent.error()));
    auto written = [&]() -> Result<void> {
      if (!output.has_columns()) {
        if (auto started = output.start_rows(column_names(batch->get())); !started) return started;
      }
      return write_batch(output, batch->get(), cells);
    }();
    if (!written) {
      (void)receive(conn);  // the FETCH in flight, before anything else is sent
      return written;
    }
  }
}

}  // namespace

Result<std::uint64_t> run_pg_export(PGconn* conn, const ExportRequest& request) {
  auto statement = validate_export_inputs(request.sql, request.path);
  if (!statement) return fail(std::move(statement.error()));
  auto output = ExportOutput::create(request);
  if (!output) return fail(std::move(output.error()));

  auto scope = PgExportScope::open(conn);
  if (!scope) return fail("export begin failed: " + scope.error());
  // The line feed ends a trailing line comment, which would otherwise hide the parenthesis.
  auto declared = db::pg_exec_batch(
      conn, fmt::format("DECLARE _marovent_export CURSOR FOR ({}\n)", *statement));
  if (!declared) return fail("export declare failed: " + declared.error());

  if (auto opened = output->write_opening(); !opened) return fail(std::move(opened.error()));
  if (auto streamed = stream_cursor(conn, *output); !streamed)
    return fail(std::move(streamed.error()));
  if (auto closed = output->write_closing(); !closed) return fail(std::move(closed.error()));
  (void)db::pg_exec_batch(conn, "CLOSE _marovent_export");
  scope->end();
  return output->finish();
}

}  // namespace marovent::commands
