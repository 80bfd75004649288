#include "db/statement_kind.hpp"

#include <algorithm>
#include <string>

#include "db/sql_split.hpp"
#include "util/utf8.hpp"

namespace marovent::db {

namespace {

// The lower-cased run of ASCII letters at `pos`.
std::string first_word(const std::u32string& chars, std::size_t pos) {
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
  return word;
}

bool is_query_word(const std::string& word) {
  return word == "select" || word == "with" || word == "table" || word == "values";
}

// Past whitespace, "--" line comments, "/* */" block comments and "(".
std::size_t skip_to_first_word(const std::u32string& chars) {
  std::size_t pos = 0;
  while (pos < chars.size()) {
    char32_t c = chars[pos];
    if (sql_split::is_space(c) || c == U'(') {
      ++pos;
    } else if (c == U'-' && pos + 1 < chars.size() && chars[pos + 1] == U'-') {
      while (pos < chars.size() && chars[pos] != U'\n') ++pos;
    } else if (c == U'/' && pos + 1 < chars.size() && chars[pos + 1] == U'*') {
      pos += 2;
      while (pos < chars.size() &&
             !(chars[pos] == U'*' && pos + 1 < chars.size() && chars[pos + 1] == U'/'))
        ++pos;
      pos = std::min(pos + 2, chars.size());
    } else {
      break;
    }
  }
  return pos;
}

}  // namespace

std::string_view statement_kind(std::string_view statement) {
  const std::u32string chars = decode_code_points(statement);
  std::size_t pos = 0;
  while (pos < chars.size() && sql_split::is_space(chars[pos])) ++pos;
  std::string word = first_word(chars, pos);
  if (is_query_word(word)) return "select";
  if (word == "insert" || word == "update" || word == "delete") return "dml";
  return "ddl";
}

std::string_view notice_kind(std::string_view statement) {
  return statement_kind(statement) == "ddl" ? "ddl" : "dml";
}

bool opens_as_query(std::string_view statement) {
  const std::u32string chars = decode_code_points(statement);
  return is_query_word(first_word(chars, skip_to_first_word(chars)));
}

}  // namespace marovent::db
