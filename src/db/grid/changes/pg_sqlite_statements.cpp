/*
 * Writes the row-change statements of PostgreSQL and SQLite by passing the dialect, the quoted
 * table name and the columns or pairs to the shared builders in statement_detail. Nothing is run
 * here, and values travel beside the SQL, not inside it. PostgreSQL's updates and deletes then add
 * one condition per seen value, which works because the shared builder leaves the WHERE clause at
 * the very end of the text.
 */
#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "db/grid/changes/statements.hpp"

namespace marovent::db {
namespace {

using statement_detail::Dialect;

// Returned as the error when the key is empty; the shared builders take the wording from here.
constexpr std::string_view kNoUpdateKey =
    "cannot update a row without a primary key or row locator";
constexpr std::string_view kNoDeleteKey =
    "cannot delete a row without a primary key or row locator";

// Keeps the pairs' order, so that in an insert the nth column meets the nth value appended.
std::vector<std::string> columns_of(const JsonPairs& pairs) {
  std::vector<std::string> columns;
  columns.reserve(pairs.size());
  for (const auto& pair : pairs) columns.push_back(pair.first);
  return columns;
}

// " AND "column" IS NOT DISTINCT FROM $n" for each seen value, numbered on after the key's.
void still_holding(StatementWithValues& statement, const std::vector<SeenValue>& seen) {
  // Each condition starts with " AND", so the statement must already end in a WHERE clause with at
  // least one condition.
  for (const auto& value : seen) {
    // Pushed before the text is written, so the list's size is already this value's number: after
    // two new values and one key value, the first seen value is $4.
    statement.values.push_back(value.value);
    // IS NOT DISTINCT FROM counts two NULLs as equal, where "=" would give NULL and leave the row
    // untouched.
    statement.sql += fmt::format(" AND {}{} IS NOT DISTINCT FROM ${}", quote_ident(value.column),
                                 value.as_text ? "::text" : "", statement.values.size());
  }
}

}  // namespace

StatementWithValues build_pg_insert_sql(std::string_view schema, std::string_view table,
                                        const JsonPairs& pairs) {
  // PostgreSQL rejects an empty column list, so an insert without pairs asks for a row made of
  // defaults.
  if (pairs.empty())
    return {fmt::format("INSERT INTO {} DEFAULT VALUES", quote_qualified(schema, table)), {}};
  StatementWithValues out{build_pg_bulk_insert_sql(schema, table, columns_of(pairs)), {}};
  for (const auto& pair : pairs) out.values.push_back(pair.second);
  return out;
}

Result<StatementWithValues> build_pg_update_sql(std::string_view schema, std::string_view table,
                                                const JsonPairs& key, const JsonPairs& values,
                                                const std::vector<SeenValue>& seen) {
  // The tail stays empty because text after the key's conditions, such as a LIMIT, would end up in
  // front of the seen-value conditions.
  auto out = statement_detail::update(Dialect::Pg, quote_qualified(schema, table), key, values, "",
                                      kNoUpdateKey);
  // A refusal carries no statement to extend and is returned unchanged.
  if (out) still_holding(*out, seen);
  return out;
}

Result<StatementWithValues> build_pg_delete_sql(std::string_view schema, std::string_view table,
                                                const JsonPairs& key,
                                                const std::vector<SeenValue>& seen) {
  auto out =
      statement_detail::remove(Dialect::Pg, quote_qualified(schema, table), key, "", kNoDeleteKey);
  // With a key of one column, the first seen value is $2.
  if (out) still_holding(*out, seen);
  return out;
}

std::string build_pg_bulk_insert_sql(std::string_view schema, std::string_view table,
                                     const std::vector<std::string>& columns) {
  return build_pg_multirow_insert_sql(schema, table, columns, 1);
}

std::string build_pg_multirow_insert_sql(std::string_view schema, std::string_view table,
                                         const std::vector<std::string>& columns,
                                         std::size_t rows) {
  // The caller keeps rows times columns within the 65535 parameters that PostgreSQL's protocol
  // allows in one statement.
  return statement_detail::insert_rows(Dialect::Pg, quote_qualified(schema, table), columns, rows);
}

// Without IF EXISTS a missing table is an error, and without CASCADE PostgreSQL refuses while
// other objects depend on the table.
std::string build_drop_table_sql(std::string_view schema, std::string_view table) {
  return "DROP TABLE " + quote_qualified(schema, table);
}

// SQLite has no TRUNCATE, so both engines share a DELETE without a condition, which also lets the
// table's row delete triggers fire.
std::string build_empty_table_sql(std::string_view schema, std::string_view table) {
  return "DELETE FROM " + quote_qualified(schema, table);
}

std::string build_insert_sql(std::string_view schema, std::string_view table,
                             const std::vector<std::string>& columns) {
  return build_multirow_insert_sql(schema, table, columns, 1);
}

std::string build_multirow_insert_sql(std::string_view schema, std::string_view table,
                                      const std::vector<std::string>& columns, std::size_t rows) {
  return statement_detail::insert_rows(Dialect::Sqlite, quote_qualified(schema, table), columns,
                                       rows);
}

// No seen values are taken here: the key alone decides which row is updated.
Result<StatementWithValues> build_update_sql(std::string_view schema, std::string_view table,
                                             const JsonPairs& key, const JsonPairs& values) {
  return statement_detail::update(Dialect::Sqlite, quote_qualified(schema, table), key, values, "",
                                  kNoUpdateKey);
}

Result<StatementWithValues> build_delete_sql(std::string_view schema, std::string_view table,
                                             const JsonPairs& key) {
  return statement_detail::remove(Dialect::Sqlite, quote_qualified(schema, table), key, "",
                                  kNoDeleteKey);
}

}  // namespace marovent::db
