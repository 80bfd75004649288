/*
 * Splits a SQL statement into words in one pass from left to right, and answers from that list
 * whether a name is written anywhere and which bare words stand outside quotes and comments. It
 * knows no grammar: punctuation is dropped, and each branch of the loop must move the index past
 * what it has read.
 */
#include "db/schema/objects/sql_words.hpp"

#include <algorithm>

#include "util/ascii.hpp"

namespace marovent::db {
namespace {

bool is_word_byte(char c) {
  auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count, so a UTF-8 name stays one word. The unsigned cast is needed because
  // such bytes are negative where char is signed.
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
         c == '$' || u >= 0x80;
}

// The text of a quoted word starting at `i` (the opening quote), and the index after it. An
// unterminated quote runs to the end.
std::string quoted_text(std::string_view sql, std::size_t& i) {
  char close = sql[i] == '[' ? ']' : sql[i];
  std::string text;
  for (++i; i < sql.size(); ++i) {
    if (sql[i] != close) {
      text += sql[i];
      continue;
    }
    // Brackets do not double; the other quotes escape themselves by doubling.
    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
      // Keeps one quote of the pair and skips the other: 'it''s' gives it's.
      text += close;
      ++i;
      continue;
    }
    ++i;
    break;
  }
  return text;
}

// Adds the words of a comment's text.
void comment_words(std::string_view text, std::vector<SqlWord>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_word_byte(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && is_word_byte(text[i])) ++i;
    out.push_back({std::string(text.substr(start, i - start)), false, true});
  }
}

}  // namespace

std::vector<SqlWord> sql_words(std::string_view sql) {
  std::vector<SqlWord> out;
  std::size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t end = sql.find('\n', i);
      if (end == std::string_view::npos) end = sql.size();
      comment_words(sql.substr(i + 2, end - i - 2), out);
      // Stops on the newline itself, which the next turn skips.
      i = end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      std::size_t end = sql.find("*/", i + 2);
      std::size_t stop = end == std::string_view::npos ? sql.size() : end;
      comment_words(sql.substr(i + 2, stop - i - 2), out);
      // A comment that is never closed runs to the end of the statement.
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
      // quoted_text moves `i` past the closing quote; an empty pair of quotes still gives a word,
      // with empty text.
      out.push_back({quoted_text(sql, i), true, false});
    } else if (is_word_byte(c)) {
      std::size_t start = i;
      while (i < sql.size() && is_word_byte(sql[i])) ++i;
      out.push_back({std::string(sql.substr(start, i - start)), false, false});
    } else {
      ++i;
    }
  }
  return out;
}

bool sql_mentions(std::string_view sql, std::string_view name) {
  auto words = sql_words(sql);
  // Whole words are compared, so "user" is not found in "users".
  return std::ranges::any_of(words,
                             [&](const SqlWord& word) { return ascii_iequals(word.text, name); });
}

std::vector<std::string> sql_keywords(std::string_view sql) {
  std::vector<std::string> out;
  for (auto& word : sql_words(sql)) {
    if (word.quoted || word.in_comment) continue;
    out.push_back(ascii_upper(word.text));
  }
  return out;
}

}  // namespace marovent::db
