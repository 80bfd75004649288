#include "db/table_data/page_columns.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "db/drivers/pg_query.hpp"
#include "db/introspection/pg_grid_columns_query.hpp"
#include "db/introspection/pg_row_reader.hpp"
#include "db/mysql/catalog_queries.hpp"
#include "db/mysql/each_row.hpp"
#include "db/mysql/generated.hpp"
#include "db/mysql/row_string.hpp"
#include "db/sql_quote.hpp"

namespace marovent::db {
namespace {

using ForeignKeys = std::map<std::string, std::pair<std::string, std::string>>;

// "PRAGMA name", or "PRAGMA "schema".name" when a schema is given.
std::string sqlite_pragma(std::string_view schema, std::string_view name) {
  std::string out = "PRAGMA ";
  if (!schema.empty()) out += db::quote_ident(schema) + ".";
  out += name;
  return out;
}

// PRAGMA foreign_key_list: (from, table, to) of fields 3, 2 and 4, a later row for the same
// column replacing an earlier one. One that cannot be prepared gives no keys.
Result<ForeignKeys> sqlite_foreign_keys(db::SqliteConnection& connection, std::string_view schema,
                                        const std::string& table) {
  ForeignKeys keys;
  auto statement = connection.prepare(sqlite_pragma(schema, "foreign_key_list") + "(" +
                                      db::sql_string_literal(table) + ")");
  if (!statement) return keys;
  for (;;) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return keys;
    auto from = statement->column_text(3);
    auto to_table = statement->column_text(2);
    auto to_column = statement->column_text(4);
    if (!from || !to_table || !to_column) continue;
    // A foreign key over several columns has one row for each of them, so every such column gets
    // an entry of its own.
    keys.insert_or_assign(*from, std::pair(*to_table, *to_column));
  }
}

}  // namespace

Result<std::vector<ColumnInfo>> pg_page_columns(db::PgLive::Session& session,
                                                const std::string& schema, const std::string& table,
                                                bool is_view) {
  auto result = db::pg_exec(session.conn(), db::pg_grid_columns_query(), {schema, table});
  if (!result) return fail(std::move(result.error()));
  // Fields are read by position, so this lambda and the select list of pg_grid_columns_query must
  // change together.
  return db::pg_map_rows(*result, [&](db::PgRowReader& r) {
    ColumnInfo c;
    c.name = r.text(0);
    c.data_type = r.text(1);
    c.is_nullable = r.text(2) == "YES";
    c.is_pk = r.boolean(3);
    c.is_fk = r.boolean(4);
    auto foreign_table = r.optional_text(5);
    auto foreign_column = r.optional_text(6);
    // A key column whose target is null gets a pair of empty strings, and a column without a key
    // leaves fk_ref unset.
    if (c.is_fk) c.fk_ref = {foreign_table.value_or(""), foreign_column.value_or("")};
    c.default_value = r.optional_text(7);
    c.is_generated = !r.optional_text(8).value_or("").empty();
    // "a" is PostgreSQL's mark for GENERATED ALWAYS, whose values an UPDATE may not set. An
    // identity column marked "d" (BY DEFAULT) accepts them, so it stays editable unless another
    // condition rules it out.
    bool identity_always = r.optional_text(9) == "a";
    c.editable = !(c.is_generated || c.is_pk || identity_always || is_view);
    return c;
  });
}

Result<std::vector<ColumnInfo>> sqlite_page_columns(db::SqliteConnection& connection,
                                                    std::string_view schema,
                                                    const std::string& table, bool is_view) {
  auto statement = connection.prepare(sqlite_pragma(schema, "table_info") + "(" +
                                      db::sql_string_literal(table) + ")");
  if (!statement) return fail(std::move(statement.error()));
  std::vector<ColumnInfo> columns;
  for (;;) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    // SQLite gives no rows for a table it does not know, so such a name ends in an empty list, not
    // an error.
    if (!*more) break;
    auto name = statement->column_text(1);
    auto type = statement->column_text(2);
    // The types are checked before the numbers are read because SQLite converts a null to 0, which
    // would pass for a nullable column outside the key.
    bool numbers =
        statement->column_type(3) == SQLITE_INTEGER && statement->column_type(5) == SQLITE_INTEGER;
    bool default_readable = statement->is_null(4) || statement->column_text(4);
    if (!name || !type || !numbers || !default_readable) continue;  // not a readable row
    ColumnInfo c;
    c.name = *name;
    // SQLite lets a column be declared without a type and then reports an empty one.
    c.data_type = type->empty() ? "TEXT" : *type;
    c.is_nullable = statement->column_int64(3) == 0;
    // Field 5 is the column's place in the primary key, counted from 1, and 0 outside it. The
    // second column of a two-column key holds 2, so the test is against 0, not for 1.
    c.is_pk = statement->column_int64(5) != 0;
    c.default_value = statement->column_text(4);
    c.editable = !c.is_pk && !is_view;
    columns.push_back(std::move(c));
  }
  auto keys = sqlite_foreign_keys(connection, schema, table);
  if (!keys) return fail(std::move(keys.error()));
  for (auto& c : columns) {
    auto key = keys->find(c.name);
    if (key == keys->end()) continue;
    c.is_fk = true;
    c.fk_ref = key->second;
  }
  return columns;
}

Result<std::vector<ColumnInfo>> mysql_load_columns(MySqlLive& live, const std::string& schema,
                                                   const std::string& table) {
  std::vector<ColumnInfo> columns;
  auto listed =
      mysql_each_row(live, mysql_columns_query(), {schema, table}, [&](const MySqlStatement& row) {
        ColumnInfo c;
        c.name = mysql_row_string(row, 0);
        c.data_type = mysql_row_string(row, 1);
        c.is_nullable = mysql_row_string(row, 2) == "YES";
        c.is_pk = mysql_row_string(row, 3) == "PRI";
        c.default_value = mysql_row_optional_string(row, 4);
        c.is_generated = mysql_extra_is_generated(mysql_row_string(row, 5));
        // Views are not told apart here, unlike in the other two readers: a view's column is
        // editable unless its key or extra field says otherwise.
        c.editable = !c.is_pk && !c.is_generated;
        columns.push_back(std::move(c));
      });
  if (!listed) return fail(listed.error());
  auto keyed =
      mysql_each_row(live, mysql_fk_query(), {schema, table}, [&](const MySqlStatement& row) {
        auto name = mysql_row_string(row, 0);
        auto column = std::ranges::find(columns, name, &ColumnInfo::name);
        // The two statements run separately, so the table can change between them; a key on a
        // column that the first did not list is dropped.
        if (column == columns.end()) return;
        // A column in two foreign keys keeps the last row's target.
        column->is_fk = true;
        column->fk_ref = {mysql_row_string(row, 2), mysql_row_string(row, 3)};
      });
  if (!keyed) return fail(keyed.error());
  return columns;
}

db::PgTypeName pg_session_type_names(db::PgLive::Session& session) {
  // The session is captured by reference, so the returned function must not outlive it. A failed
  // lookup and an empty answer both give an empty name.
  return [&session](Oid oid) {
    auto names = session.type_names(std::span<const Oid>(&oid, 1));
    return names && !names->empty() ? names->front() : std::string();
  };
}

std::size_t guess_rows_bytes(std::int64_t rows, std::size_t columns) {
  constexpr std::int64_t kMostRowsGuessed = 10'000;  // a huge page size says little of its rows
  constexpr std::size_t kBytesPerCell = 16;
  // Clamping comes before the cast, so a negative row count becomes 0 instead of a huge unsigned
  // number. With 4 columns, 50 rows give 50 × 5 × 16 = 4,000 bytes, and a million rows count as
  // 10,000 and give 800,000.
  auto counted = static_cast<std::size_t>(std::clamp<std::int64_t>(rows, 0, kMostRowsGuessed));
  return counted * (columns + 1) * kBytesPerCell;
}

}  // namespace marovent::db
