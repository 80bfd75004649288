#include "db/statement_kind.hpp"

#include <string>

#include "db/sql_split.hpp"
#include "util/utf8.hpp"

namespace marovent::db {

std::string_view statement_kind(std::string_view statement) {
  const std::u32string chars = decode_code_points(statement);
  std::size_t pos = 0;
  while (pos < chars.size() && sql_split::is_space(chars[pos])) ++pos;
  std::string word;
  for (; pos < chars.size(); ++pos) {
    char32_t c = chars[pos];
    if (c >= U'A' && c <= U'Z')
      word.push_back(static_cast<char>(c - U'A' + U'a'));
    else if (c >= U'a' && c <= U'z')
      word.push_back(static_cast<char>(c));
    else
      break;
  }
  if (word == "select" || word == "with" || word == "table" || word == "values") return "select";
  if (word == "insert" || word == "update" || word == "delete") return "dml";
  return "ddl";
}

}  // namespace marovent::db
