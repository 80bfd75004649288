#include <sqlite3.h>

#include <array>

#include "db/grid/changes/apply_change.hpp"
#include "db/live/cells/bytea_text.hpp"
#include "db/live/cells/cell_sink.hpp"
#include "db/live/export/export_output.hpp"
#include "db/live/export/validate_export.hpp"
#include "util/ascii.hpp"

namespace marovent::db {
namespace {

using exports::ExportCell;

// The current row's cells by storage class; text points into SQLite's own buffers, valid until
// the next step. A blob's hex text, or the digits of an integer a JSON number would round, is
// kept in `texts`, one slot per column.
void read_sqlite_row(sqlite3_stmt* stmt, std::vector<ExportCell>& cells,
                     std::vector<std::string>& texts) {
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    auto& cell = cells[static_cast<std::size_t>(i)];
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER: {
        auto v = static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
        if (is_safe_integer(v)) {
          cell = v;
          break;
        }
        // As PostgreSQL's int8 and MySQL's BIGINT: the digits in CSV, a string in JSON.
        auto& digits = texts[static_cast<std::size_t>(i)];
        digits = std::to_string(v);
        cell = exports::NumberText{digits};
        break;
      }
      case SQLITE_FLOAT:
        cell = sqlite3_column_double(stmt, i);
        break;
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        cell = std::string_view(text ? text : "",
                                static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        break;
      }
      case SQLITE_BLOB: {
        // Every byte, in the hex form of binary data; the file must not lose what it holds.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        auto& blob = texts[static_cast<std::size_t>(i)];
        blob.clear();
        append_bytea_text(
            blob, std::string_view(bytes ? bytes : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
        cell = std::string_view(blob);
        break;
      }
      default:
        cell = std::monostate{};
        break;
    }
  }
}

// Pragmas that read with an argument (a table, an index, a limit) rather than set a value.
bool reads_with_argument(const char* pragma) {
  static constexpr std::array<const char*, 10> kReading = {
      "table_info", "table_xinfo",      "table_list",        "index_info",      "index_xinfo",
      "index_list", "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check"};
  for (const char* name : kReading) {
    if (ascii_iequals(name, pragma)) return true;
  }
  return false;
}

// SQLite applies a PRAGMA assignment such as foreign_keys=OFF while the statement is prepared,
// before any check of the prepared statement could refuse it; the authorizer refuses it first.
int refuse_pragma_assignments(void* refused, int action, const char* pragma, const char* argument,
                              const char*, const char*) {
  if (action != SQLITE_PRAGMA || !argument || reads_with_argument(pragma)) return SQLITE_OK;
  *static_cast<bool*>(refused) = true;
  return SQLITE_DENY;
}

Result<SqliteStatement> prepare_reading(SqliteConnection& connection,
                                        const std::string& statement) {
  bool refused = false;
  sqlite3_set_authorizer(connection.raw(), refuse_pragma_assignments, &refused);
  auto prepared = connection.prepare(statement);
  sqlite3_set_authorizer(connection.raw(), nullptr, nullptr);
  if (refused) return fail(kExportReadOnlyOnly);
  if (!prepared) return prepared;
  sqlite3_stmt* stmt = prepared->raw();
  // SQLite rates statements such as BEGIN and ATTACH read-only; none of them has result
  // columns, while every query does.
  if (!sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0)
    return fail(kExportReadOnlyOnly);
  return prepared;
}

std::vector<std::string> sqlite_column_names(sqlite3_stmt* stmt) {
  std::vector<std::string> names;
  int count = sqlite3_column_count(stmt);
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    names.emplace_back(name ? name : "?");
  }
  return names;
}

}  // namespace

Result<std::uint64_t> run_sqlite_export(SqliteConnection& connection,
                                        const ExportRequest& request) {
  auto statement = validate_export_inputs(request.sql, request.path, sql::Dialect::Sqlite);
  if (!statement) return fail(std::move(statement.error()));
  auto output = ExportOutput::create(request);
  if (!output) return fail(std::move(output.error()));
  auto prepared = prepare_reading(connection, *statement);
  if (!prepared) return fail(std::move(prepared.error()));
  sqlite3_stmt* stmt = prepared->raw();

  if (auto started = output->start_rows(sqlite_column_names(stmt)); !started)
    return fail(std::move(started.error()));
  if (auto opened = output->write_opening(); !opened) return fail(std::move(opened.error()));
  // No values are ever bound: a placeholder would read as NULL.
  if (int needed = sqlite3_bind_parameter_count(stmt); needed > 0)
    return fail(wrong_parameter_count(0, static_cast<std::size_t>(needed)));

  std::vector<ExportCell> cells(output->column_count());
  std::vector<std::string> texts(cells.size());
  for (;;) {
    auto row = prepared->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    read_sqlite_row(stmt, cells, texts);
    if (auto written = output->write_row(cells); !written) return fail(std::move(written.error()));
  }
  if (auto closed = output->write_closing(); !closed) return fail(std::move(closed.error()));
  return output->finish();
}

}  // namespace marovent::db
