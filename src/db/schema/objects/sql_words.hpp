#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marovent::db {

// One word of a SQLite statement: a bare word, or the text between quotes of any of the four
// kinds ('…', "…", […], `…`) with doubled quotes undone.
struct SqlWord {
  std::string text;
  bool quoted = false;
  bool in_comment = false;
};

// Every word of `sql` in order, comments included (marked), so that a caller can look for a
// name wherever it might be written, or for keywords outside quotes and comments.
std::vector<SqlWord> sql_words(std::string_view sql);

// True when some word of `sql`, quoted or not and comments included, equals `name` ignoring
// ASCII case: a statement that may refer to the object so named.
bool sql_mentions(std::string_view sql, std::string_view name);

// The bare words outside quotes and comments, ASCII upper-cased: the statement's keywords
// and unquoted names.
std::vector<std::string> sql_keywords(std::string_view sql);

}  // namespace marovent::db
