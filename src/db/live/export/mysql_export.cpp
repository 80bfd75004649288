#include <vector>

#include "db/live/cells/mysql_cells.hpp"
#include "db/live/export/export_output.hpp"
#include "db/live/export/validate_export.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/mysql/statement.hpp"
#include "drivers/mysql/transaction.hpp"

namespace marovent::db {
namespace {

using exports::ExportCell;

// The current row's cells as the query runner converts them. Text-like values point into the
// statement's buffers; the others are converted into `values`, one slot per column.
void read_mysql_row(const MySqlStatement& statement, const std::vector<MySqlCellDecoder>& decoders,
                    std::vector<ExportCell>& cells, std::vector<Json>& values) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (statement.is_null(i) || decoders[i] == MySqlCellDecoder::Null) {
      cells[i] = std::monostate{};
      continue;
    }
    switch (decoders[i]) {
      case MySqlCellDecoder::Text:
      case MySqlCellDecoder::Temporal:
      case MySqlCellDecoder::Json:
        cells[i] = statement.bytes(i);
        break;
      case MySqlCellDecoder::Decimal:
        cells[i] = exports::NumberText{statement.bytes(i)};
        break;
      default:
        values[i] = mysql_cell_to_json(decoders[i], statement.bytes(i));
        cells[i] = exports::export_cell_of(values[i]);
        break;
    }
  }
}

std::vector<std::string> mysql_column_names(const MySqlStatement& statement) {
  std::vector<std::string> names;
  for (const auto& field : statement.fields()) names.push_back(field.name);
  return names;
}

Result<std::uint64_t> stream_rows(MYSQL* session, const std::string& statement_text,
                                  ExportOutput& output) {
  auto driver = [](std::string text) { return fail(sanitize_error(text)); };
  auto statement = MySqlStatement::prepare(session, statement_text);
  if (!statement) return driver(std::move(statement.error()));
  // DDL commits on its own and MariaDB runs it even in a READ ONLY transaction; a statement
  // without result columns is no query, so it is refused before it runs.
  if (mysql_stmt_field_count(statement->get()) == 0) return fail(kExportReadOnlyOnly);
  if (auto run = statement->execute(); !run) return driver(std::move(run.error()));
  // The columns are known once it runs, before any row is read.
  if (auto checked = output.check_names(mysql_column_names(*statement)); !checked)
    return fail(std::move(checked.error()));

  if (auto opened = output.write_opening(); !opened) return fail(std::move(opened.error()));
  auto decoders = mysql_cell_decoders(statement->fields());
  std::vector<ExportCell> cells(decoders.size());
  std::vector<Json> values(decoders.size());
  for (;;) {
    auto more = statement->fetch();
    if (!more) return driver(std::move(more.error()));
    if (!*more) break;
    if (!output.has_columns()) {
      if (auto started = output.start_rows(mysql_column_names(*statement)); !started)
        return fail(std::move(started.error()));
    }
    read_mysql_row(*statement, decoders, cells, values);
    if (auto written = output.write_row(cells); !written) return fail(std::move(written.error()));
  }
  if (auto closed = output.write_closing(); !closed) return fail(std::move(closed.error()));
  return 0;
}

}  // namespace

Result<std::uint64_t> run_mysql_export(MYSQL* session, const ExportRequest& request) {
  auto statement = validate_export_inputs(request.sql, request.path, sql::Dialect::MySql);
  if (!statement) return fail(std::move(statement.error()));
  auto output = ExportOutput::create(request);
  if (!output) return fail(std::move(output.error()));
  // The pool never hands out the editor's session, the only one kept inside a transaction, so
  // the export's own read-only transaction begins and ends here.
  auto transaction = MySqlTransaction::begin(session, MySqlTransaction::Access::ReadOnly);
  if (!transaction) return fail(sanitize_error(transaction.error()));
  auto streamed = stream_rows(session, *statement, *output);
  // Always undone, before the session goes back to the pool; the statement is closed by now.
  transaction->rollback();
  if (!streamed) return fail(std::move(streamed.error()));
  return output->finish();
}

}  // namespace marovent::db
