/*
 * Sorts SQL statements by the words the lexer finds in them, without parsing their structure.
 * Three of the checks rest on the first word alone; the one for PostgreSQL commands that answer
 * with rows may go on through all the tokens.
 */
#include "db/live/run/statement_kind.hpp"

#include <algorithm>
#include <string>

#include "util/sql/lexer.hpp"
#include "util/sql/split.hpp"

namespace marovent::db {
namespace {

bool is_query_word(const std::string& word) {
  return word == "select" || word == "with" || word == "table" || word == "values";
}

}  // namespace

std::string_view statement_kind(std::string_view statement, sql::Dialect dialect) {
  // The false keeps an opening parenthesis from being passed, so "(select 1)" is "ddl" here,
  // although opens_as_query accepts it.
  std::string word = sql::first_word(statement, dialect, false);
  if (is_query_word(word)) return "select";
  if (word == "insert" || word == "update" || word == "delete") return "dml";
  return "ddl";
}

std::string_view notice_kind(std::string_view statement, sql::Dialect dialect) {
  return statement_kind(statement, dialect) == "ddl" ? "ddl" : "dml";
}

bool opens_as_query(std::string_view statement, sql::Dialect dialect) {
  return is_query_word(sql::first_word(statement, dialect, true));
}

bool pg_may_return_rows(std::string_view statement) {
  static constexpr std::string_view kAnswering[] = {"execute", "fetch", "show", "explain", "call"};
  std::string first = sql::first_word(statement, sql::Dialect::Postgres, false);
  if (std::ranges::find(kAnswering, first) != std::end(kAnswering)) return true;
  // In "insert into t values (1) returning id" the first word settles nothing, so the tokens are
  // scanned up to the match.
  sql::Lexer lexer(statement, sql::Dialect::Postgres);
  for (sql::Token token; lexer.next(token);) {
    if (token.kind != sql::TokenKind::Word) continue;
    auto word = lexer.text_of(token);
    // The token's text keeps the case it was typed in, so ASCII letters are folded here.
    if (std::ranges::equal(word, std::string_view("returning"), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
        }))
      return true;
  }
  return false;
}

}  // namespace marovent::db
