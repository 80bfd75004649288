/*
 * Classifies a statement by its first word alone, compared in lower case.
 */
#include "db/statement_kind.hpp"

#include <string>

#include "util/sql/split.hpp"

namespace marovent::db {
namespace {

bool is_query_word(const std::string& word) {
  return word == "select" || word == "with" || word == "table" || word == "values";
}

}  // namespace

std::string_view statement_kind(std::string_view statement, sql::Dialect dialect) {
  std::string word = sql::first_word(statement, dialect, false);
  if (is_query_word(word)) return "select";
  if (word == "insert" || word == "update" || word == "delete") return "dml";
  // The catch-all: any unlisted word lands here, as does an empty one.
  return "ddl";
}

std::string_view notice_kind(std::string_view statement, sql::Dialect dialect) {
  return statement_kind(statement, dialect) == "ddl" ? "ddl" : "dml";
}

bool opens_as_query(std::string_view statement, sql::Dialect dialect) {
  // With true, "(select 1)" counts as a query, though statement_kind, passing false, calls it
  // "ddl".
  return is_query_word(sql::first_word(statement, dialect, true));
}

}  // namespace marovent::db
