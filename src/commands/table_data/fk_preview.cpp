#include "commands/live/live_frame.hpp"
#include "commands/schema/table_columns.hpp"
#include "db/table_data/page_columns.hpp"
#include "commands/table_data/table_data.hpp"
#include "db/table_data/page_sql.hpp"
#include "db/cells/mysql_cells.hpp"
#include "db/cells/pg_cells.hpp"
#include "db/cells/sqlite_cells.hpp"
#include "db/drivers/pg_query.hpp"
#include "db/error_text.hpp"
#include "db/mysql/qualified.hpp"
#include "db/sql_quote.hpp"

namespace marovent::commands {
namespace {

struct PreviewRequest {
  const std::string& schema;
  const std::string& table;
  const std::string& column;
  const std::string& value;
};

// A preview describes the referenced table as it is: every column editable, none generated.
void as_preview(std::vector<ColumnInfo>& columns) {
  for (auto& c : columns) {
    c.editable = true;
    c.is_generated = false;
  }
}

// Total, page and page size are 1 whether or not the row was found; the page decides by the
// rows.
QueryResultHead preview_head(const std::vector<ColumnInfo>& columns) {
  return {columns, 1, 1, 1, std::nullopt};
}

Result<std::string> pg_preview(db::PgLive::Session& session, const PreviewRequest& req) {
  auto columns = db::pg_page_columns(session, req.schema, req.table, false);
  if (!columns) return fail(db::sanitize_error(columns.error()));
  as_preview(*columns);
  // The columns are cast as the grid casts them, so that a numeric or an array shows its text
  // rather than null. A table without columns (or none at all) is left to the server to name.
  std::vector<std::string> items;
  for (const auto& c : *columns) items.push_back(db::pg_select_item(c.name, c.data_type));
  std::string sql = items.empty() ? "SELECT * FROM " + db::quote_ident(req.schema) + "." +
                                        db::quote_ident(req.table)
                                  : db::build_pg_select_from_items(req.schema, req.table, items, false);
  sql += " WHERE " + db::quote_ident(req.column) + "::text = $1 LIMIT 1";
  auto row = db::pg_exec(session.conn(), sql, {req.value});
  if (!row) return fail(db::sanitize_error(row.error()));
  db::PgCellDecoders decoders(row->get(), db::pg_session_type_names(session));
  return write_query_result(preview_head(*columns), db::guess_rows_bytes(1, columns->size()),
                            [&](JsonWriter& w) -> Result<void> {
                              db::write_pg_rows(w, row->get(), decoders);
                              return {};
                            });
}

Result<std::string> sqlite_preview(db::SqliteConnection& connection, const PreviewRequest& req) {
  auto columns = db::sqlite_page_columns(connection, req.table, false);
  if (!columns) return fail(std::move(columns.error()));
  as_preview(*columns);
  auto row = connection.prepare("SELECT * FROM " + db::quote_ident(req.schema) + "." +
                                db::quote_ident(req.table) + " WHERE " +
                                db::sqlite_column_of(req.table, req.column) + " = ?1 LIMIT 1");
  if (!row) return fail(std::move(row.error()));
  // Bound as text with its length: SQLite's own comparison rules apply (the text 7 finds an
  // INTEGER 7), and a NUL in the value stays part of it.
  if (auto bound = row->bind(1, std::string_view(req.value)); !bound)
    return fail(std::move(bound.error()));
  return write_query_result(preview_head(*columns), db::guess_rows_bytes(1, columns->size()),
                            [&](JsonWriter& w) { return db::write_sqlite_rows(w, *row); });
}

Result<std::string> mysql_preview(db::MySqlLive& live, const PreviewRequest& req) {
  auto columns = mysql_load_columns(live, req.schema, req.table);
  if (!columns) return fail(std::move(columns.error()));
  auto lease = live.acquire();
  if (!lease) return fail(db::sanitize_error(lease.error()));
  auto row = db::mysql_run(lease->get(),
                           "SELECT * FROM " + db::qualified(req.schema, req.table) + " WHERE " +
                               db::quote_backtick(req.column) + " = ? LIMIT 1",
                           {req.value});
  if (!row) return fail(db::sanitize_error(row.error()));
  auto written = write_query_result(preview_head(*columns), db::guess_rows_bytes(1, columns->size()),
                                    [&](JsonWriter& w) { return db::write_mysql_rows(w, *row); });
  if (!written) return fail(db::sanitize_error(written.error()));
  return written;
}

}  // namespace

Result<JsonText> get_fk_preview(AppState& state, const std::string& connection_id,
                                const std::string& schema, const std::string& table,
                                const std::string& column, const std::string& value) {
  PreviewRequest req{schema, table, column, value};
  auto text = with_live(
      state, connection_id,
      [&](db::SqliteConnection& connection) { return sqlite_preview(connection, req); },
      [&](db::PgLive::Session& session) { return pg_preview(session, req); },
      [&](db::MySqlLive& live) { return mysql_preview(live, req); });
  if (!text) return fail(std::move(text.error()));
  return JsonText{std::move(*text)};
}

}  // namespace marovent::commands
