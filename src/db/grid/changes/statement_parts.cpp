/*
 * Assembles INSERT, UPDATE and DELETE text for three dialects, which differ here in how names are
 * quoted and placeholders written. Updates and deletes gather their values through `items` while
 * the text is built, which keeps the two in step. Insert text holds placeholders alone, and its
 * caller binds the values row by row.
 */
#include <fmt/format.h>

#include "db/grid/changes/statements.hpp"

namespace marovent::db {
namespace {

// MySQL reads double quotes as a string literal unless ANSI_QUOTES is on, hence the backticks.
std::string quote_for(statement_detail::Dialect dialect, std::string_view name) {
  return dialect == statement_detail::Dialect::MySql ? quote_backtick(name) : quote_ident(name);
}

// PostgreSQL's numbers start at 1; a "?" drops the number and is matched by its position in the
// text.
std::string placeholder(statement_detail::Dialect dialect, std::size_t number) {
  return dialect == statement_detail::Dialect::Pg ? fmt::format("${}", number) : "?";
}

void append_placeholders(std::string& out, statement_detail::Dialect dialect, std::size_t first,
                         std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += placeholder(dialect, first + i);
  }
}

}  // namespace

namespace statement_detail {

std::string items(Dialect dialect, const JsonPairs& pairs, std::string_view separator,
                  std::vector<Json>& values) {
  std::string out;
  for (const auto& [column, value] : pairs) {
    if (!out.empty()) out += separator;
    values.push_back(value);
    out += quote_for(dialect, column) + " = " + placeholder(dialect, values.size());
  }
  return out;
}

std::string column_list(Dialect dialect, const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& column : columns) {
    if (!out.empty()) out += ", ";
    out += quote_for(dialect, column);
  }
  return out;
}

std::string placeholders(Dialect dialect, std::size_t count) {
  std::string out;
  append_placeholders(out, dialect, 1, count);
  return out;
}

std::string insert_rows(Dialect dialect, std::string_view table,
                        const std::vector<std::string>& columns, std::size_t rows) {
  std::string out =
      fmt::format("INSERT INTO {} ({}) VALUES ", table, column_list(dialect, columns));
  // `rows` must be at least 1, as zero would end the text right after VALUES.
  for (std::size_t row = 0; row < rows; ++row) {
    out += row > 0 ? ", (" : "(";
    // With three columns, the second row (row = 1) starts at 1 * 3 + 1, so it holds $4, $5, $6.
    append_placeholders(out, dialect, row * columns.size() + 1, columns.size());
    out += ')';
  }
  return out;
}

Result<StatementWithValues> update(Dialect dialect, std::string table, const JsonPairs& key,
                                   const JsonPairs& values, std::string_view tail,
                                   std::string_view refusal) {
  // Without a key there would be no condition to limit the statement to a row.
  if (key.empty()) return fail(std::string(refusal));
  StatementWithValues out;
  // SET is built before WHERE because "?" is matched by position: the new values must come ahead
  // of the key's in the list, as they do in the text.
  std::string set = items(dialect, values, ", ", out.values);
  std::string where = items(dialect, key, " AND ", out.values);
  out.sql = fmt::format("UPDATE {} SET {} WHERE {}{}", table, set, where, tail);
  return out;
}

Result<StatementWithValues> remove(Dialect dialect, std::string table, const JsonPairs& key,
                                   std::string_view tail, std::string_view refusal) {
  if (key.empty()) return fail(std::string(refusal));
  StatementWithValues out;
  std::string where = items(dialect, key, " AND ", out.values);
  // The tail follows the last condition directly, so it must bring its own leading space.
  out.sql = fmt::format("DELETE FROM {} WHERE {}{}", table, where, tail);
  return out;
}

}  // namespace statement_detail
}  // namespace marovent::db
