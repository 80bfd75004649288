/*
 * Answers get_table_columns by handing with_live one reader per engine and turning the columns
 * found into a JSON array. SQLite and MySQL use the grid's column loaders directly. PostgreSQL
 * asks its own columns query first and falls back to the grid's page shape when that gives no
 * rows.
 */
#include "commands/live/live_frame.hpp"
#include "commands/schema/schema_commands.hpp"
#include "db/grid/pages/page_columns.hpp"
#include "db/schema/inspection/pg_columns_query.hpp"
#include "db/schema/inspection/pg_row_reader.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/query.hpp"
#include "models/json_fields.hpp"

namespace marovent::commands {
namespace {

// Reads one row of pg_columns_query by position, so these indexes must change together with that
// query's select list.
ColumnInfo pg_column(db::PgRowReader& r) {
  ColumnInfo c;
  c.name = r.text(0);
  c.data_type = r.text(1);
  c.is_nullable = r.text(2) == "YES";
  // An empty optional compares unequal to the text, so a column without a constraint is simply not
  // a primary key.
  c.is_pk = r.optional_text(8) == "PRIMARY KEY";
  auto foreign_table = r.optional_text(10);
  auto foreign_column = r.optional_text(11);
  c.is_fk = foreign_table.has_value();
  // The foreign table alone decides that this is a foreign key; a missing foreign column becomes
  // an empty name instead of dropping the reference.
  if (c.is_fk) c.fk_ref = {*foreign_table, foreign_column.value_or("")};
  c.default_value = r.optional_text(6);
  c.editable = true;
  c.is_generated = false;
  return c;
}

Result<Json> pg_columns(db::PgLive::Session& session, const std::string& schema,
                        const std::string& table) {
  auto result = db::pg_exec(session.conn(), db::pg_columns_query(), {schema, table});
  if (!result) return fail(db::sanitize_error(result.error()));
  auto columns = db::pg_map_rows(*result, pg_column);
  if (!columns) return fail(columns.error());
  // An empty result is not an error at this point, it only leads to the second lookup below.
  if (!columns->empty()) return to_json_array(*columns);
  // The information schema has no materialized views: their columns as the grid reads them,
  // with the fields this list fills as it fills them for every relation.
  auto shape = db::pg_page_shape(session, schema, table);
  if (!shape) return fail(db::sanitize_error(shape.error()));
  for (auto& column : shape->columns) {
    column.editable = true;
    column.is_generated = false;
  }
  return to_json_array(shape->columns);
}

}  // namespace

Result<Json> get_table_columns(AppState& state, const std::string& connection_id,
                               const std::string& schema, const std::string& table) {
  return with_live(
      state, connection_id, LiveUse::Read,
      // The grid's own PRAGMA reader; whether the table is a view only changes `editable`.
      [&](db::SqliteConnection& connection) -> Result<Json> {
        auto columns = db::sqlite_page_columns(connection, "", table, false);
        if (!columns) return fail(std::move(columns.error()));
        return to_json_array(*columns);
      },
      [&](db::PgLive::Session& session) { return pg_columns(session, schema, table); },
      [&](db::MySqlLive& live) -> Result<Json> {
        auto columns = db::mysql_load_columns(live, schema, table);
        if (!columns) return fail(std::move(columns.error()));
        return to_json_array(*columns);
      });
}

}  // namespace marovent::commands
