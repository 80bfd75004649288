/*
 * Builds the MySQL text for row and table changes and runs none of it. Table names go through
 * `qualified`, and the shared statement_detail helpers are told the dialect. The single-row
 * builders return the values beside the text, to be bound in order.
 */
#include <fmt/format.h>

#include "db/dialect/mysql/qualified.hpp"
#include "db/grid/changes/statements.hpp"

namespace marovent::db {

using statement_detail::Dialect;

// One loop fills both lists, so each placeholder lines up with its column. Empty pairs are no
// error, as MySQL accepts empty column and value lists as a row of defaults.
StatementWithValues mysql_build_insert_sql(std::string_view schema, std::string_view table,
                                           const JsonPairs& pairs) {
  StatementWithValues out;
  std::vector<std::string> columns;
  for (const auto& [column, value] : pairs) {
    columns.push_back(column);
    out.values.push_back(value);
  }
  out.sql = fmt::format("INSERT INTO {} ({}) VALUES ({})", qualified(schema, table),
                        statement_detail::column_list(Dialect::MySql, columns),
                        statement_detail::placeholders(Dialect::MySql, columns.size()));
  return out;
}

// LIMIT 1 keeps the statement to one row even where the key matches several.
Result<StatementWithValues> mysql_build_update_sql(std::string_view schema, std::string_view table,
                                                   const JsonPairs& key, const JsonPairs& values) {
  return statement_detail::update(Dialect::MySql, qualified(schema, table), key, values, " LIMIT 1",
                                  "cannot update a row without a primary key (MySQL has no ctid)");
}

Result<StatementWithValues> mysql_build_delete_sql(std::string_view schema, std::string_view table,
                                                   const JsonPairs& key) {
  return statement_detail::remove(Dialect::MySql, qualified(schema, table), key, " LIMIT 1",
                                  "cannot delete a row without a primary key (MySQL has no ctid)");
}

// The text depends on the row count but not on the values, so batches of equal size can share it.
std::string mysql_build_bulk_insert_sql(std::string_view schema, std::string_view table,
                                        const std::vector<std::string>& columns, std::size_t rows) {
  return statement_detail::insert_rows(Dialect::MySql, qualified(schema, table), columns, rows);
}

std::string mysql_build_drop_sql(std::string_view schema, std::string_view table) {
  return "DROP TABLE " + qualified(schema, table);
}

// DELETE, unlike TRUNCATE, causes no implicit commit in MySQL and does fire delete triggers.
std::string mysql_build_empty_sql(std::string_view schema, std::string_view table) {
  return "DELETE FROM " + qualified(schema, table);
}

}  // namespace marovent::db
