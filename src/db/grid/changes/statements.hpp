#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/dialect/sql_quote.hpp"
#include "db/grid/changes/json_pairs.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db {

// A statement and the values of its placeholders, in placeholder order. Values are always
// bound; names are written as quoted identifiers.
struct StatementWithValues {
  std::string sql;
  std::vector<Json> values;
};

// A value the user saw in a row located by its position, which the row must still hold for a
// statement to touch it (a row deleted since may have left its position to another). Compared
// as text where the page showed the column as text.
struct SeenValue {
  std::string column;
  Json value;
  bool as_text = false;
};

// PostgreSQL: placeholders $1, $2, … in the order the values are appended. An update or delete
// holds each seen value to "IS NOT DISTINCT FROM" after the key.
StatementWithValues build_pg_insert_sql(std::string_view schema, std::string_view table,
                                        const JsonPairs& pairs);
Result<StatementWithValues> build_pg_update_sql(std::string_view schema, std::string_view table,
                                                const JsonPairs& key, const JsonPairs& values,
                                                const std::vector<SeenValue>& seen);
Result<StatementWithValues> build_pg_delete_sql(std::string_view schema, std::string_view table,
                                                const JsonPairs& key,
                                                const std::vector<SeenValue>& seen);
// One row's placeholders; the caller binds each row's values.
std::string build_pg_bulk_insert_sql(std::string_view schema, std::string_view table,
                                     const std::vector<std::string>& columns);
// `rows` rows' placeholders, numbered on from row to row: "VALUES ($1, $2), ($3, $4)".
std::string build_pg_multirow_insert_sql(std::string_view schema, std::string_view table,
                                         const std::vector<std::string>& columns, std::size_t rows);

// PostgreSQL and SQLite.
std::string build_drop_table_sql(std::string_view schema, std::string_view table);
std::string build_empty_table_sql(std::string_view schema, std::string_view table);

// SQLite: placeholders "?". The insert binds the values in column order; with no columns it
// writes both lists empty, which SQLite refuses (the executor writes DEFAULT VALUES instead).
std::string build_insert_sql(std::string_view schema, std::string_view table,
                             const std::vector<std::string>& columns);
// `rows` rows' placeholders: "VALUES (?, ?), (?, ?)".
std::string build_multirow_insert_sql(std::string_view schema, std::string_view table,
                                      const std::vector<std::string>& columns, std::size_t rows);
Result<StatementWithValues> build_update_sql(std::string_view schema, std::string_view table,
                                             const JsonPairs& key, const JsonPairs& values);
Result<StatementWithValues> build_delete_sql(std::string_view schema, std::string_view table,
                                             const JsonPairs& key);

// MySQL/MariaDB: the table through `qualified`, placeholders "?", updates and deletes bounded
// by LIMIT 1.
StatementWithValues mysql_build_insert_sql(std::string_view schema, std::string_view table,
                                           const JsonPairs& pairs);
Result<StatementWithValues> mysql_build_update_sql(std::string_view schema, std::string_view table,
                                                   const JsonPairs& key, const JsonPairs& values);
Result<StatementWithValues> mysql_build_delete_sql(std::string_view schema, std::string_view table,
                                                   const JsonPairs& key);
// `rows` groups of one "?" per column.
std::string mysql_build_bulk_insert_sql(std::string_view schema, std::string_view table,
                                        const std::vector<std::string>& columns, std::size_t rows);
std::string mysql_build_drop_sql(std::string_view schema, std::string_view table);
std::string mysql_build_empty_sql(std::string_view schema, std::string_view table);

namespace statement_detail {

enum class Dialect { Pg, Sqlite, MySql };

// One "{column} = {placeholder}" item per pair joined by `separator`; each pair's value is
// appended to `values` first, so a PostgreSQL placeholder carries the list's new length.
std::string items(Dialect dialect, const JsonPairs& pairs, std::string_view separator,
                  std::vector<Json>& values);
// The column names quoted for the dialect, joined with ", ".
std::string column_list(Dialect dialect, const std::vector<std::string>& columns);
// `count` placeholders joined with ", ": "$1, $2" or "?, ?".
std::string placeholders(Dialect dialect, std::size_t count);
// "INSERT INTO {table} ({columns}) VALUES (…), (…)": `rows` groups of one placeholder per
// column, PostgreSQL's numbered on from group to group.
std::string insert_rows(Dialect dialect, std::string_view table,
                        const std::vector<std::string>& columns, std::size_t rows);
// Update and delete, the same for every dialect apart from the table and the tail.
Result<StatementWithValues> update(Dialect dialect, std::string table, const JsonPairs& key,
                                   const JsonPairs& values, std::string_view tail,
                                   std::string_view refusal);
Result<StatementWithValues> remove(Dialect dialect, std::string table, const JsonPairs& key,
                                   std::string_view tail, std::string_view refusal);

}  // namespace statement_detail

}  // namespace marovent::db
