/*
 * Passes each call unchanged to its namesake or counterpart in the sql namespace, so no splitting
 * rule is kept here.
 */
#include "db/sql_split.hpp"

#include "util/sql/lexer.hpp"
#include "util/sql/split.hpp"

namespace marovent::db::sql_split {

bool is_space(char32_t c) {
  return sql::is_white_space(c);
}

std::vector<std::string> split_statements(std::string_view script, Dialect dialect) {
  return sql::split_statements(script, dialect);
}

bool has_executable_text(std::string_view text, Dialect dialect) {
  return sql::has_executable_text(text, dialect);
}

}  // namespace marovent::db::sql_split
