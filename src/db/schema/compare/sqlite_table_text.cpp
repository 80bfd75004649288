/*
 * Splits a stored CREATE TABLE text into columns, table constraints and table options, and gives
 * SQL texts a form in which they can be compared. Everything works on the lexer's tokens without
 * the blank ones, whose offsets point back into the text they came from, so text and tokens must
 * always be passed as a pair. Parenthesis depth tells the table's own commas from nested ones.
 */
#include "db/schema/compare/sqlite_table_text.hpp"

#include "util/ascii.hpp"
#include "util/sql/lexer.hpp"

namespace marovent::db::schema_diff {
namespace {

using sql::Token;
using sql::TokenKind;

std::vector<Token> meaningful_tokens(std::string_view text) {
  std::vector<Token> out;
  sql::Lexer lexer(text, sql::Dialect::Sqlite);
  for (Token token; lexer.next(token);)
    if (!sql::is_blank(token.kind)) out.push_back(token);
  return out;
}

std::string_view token_text(std::string_view text, const Token& t) {
  return text.substr(t.begin, t.end - t.begin);
}

bool is(std::string_view text, const Token& t, std::string_view word) {
  return ascii_iequals(token_text(text, t), word);
}

// The text from the first to the last of the tokens [from, to).
std::string_view span(std::string_view text, const std::vector<Token>& tokens, std::size_t from,
                      std::size_t to) {
  if (from >= to) return {};
  return text.substr(tokens[from].begin, tokens[to - 1].end - tokens[from].begin);
}

SqliteColumnText column_text(std::string_view text, const std::vector<Token>& tokens,
                             std::size_t from, std::size_t to) {
  SqliteColumnText column;
  // The caller passes at least one token; the first is the column's name.
  column.name = sqlite_unquoted_name(token_text(text, tokens[from]));
  column.clauses = std::string(span(text, tokens, from + 1, to));
  int depth = 0;
  for (std::size_t at = from + 1; at < to; ++at) {
    const auto word = token_text(text, tokens[at]);
    if (word == "(") ++depth;
    if (word == ")") --depth;
    // COLLATE or AS inside parentheses belongs to an inner expression, such as a CHECK or CAST,
    // not to the column.
    if (depth != 0) continue;
    if (is(text, tokens[at], "COLLATE") && at + 1 < to) {
      column.collation = sqlite_unquoted_name(token_text(text, tokens[at + 1]));
    } else if (is(text, tokens[at], "AS") && at + 1 < to &&
               token_text(text, tokens[at + 1]) == "(") {
      // The expression runs to the parenthesis that closes the one after AS.
      int inner = 0;
      for (std::size_t end = at + 1; end < to; ++end) {
        const auto w = token_text(text, tokens[end]);
        if (w == "(") ++inner;
        if (w == ")" && --inner == 0) {
          // The outer parentheses are left out: AS (a * (2 + 1)) gives a * (2 + 1).
          column.generated_expression = std::string(span(text, tokens, at + 2, end));
          break;
        }
      }
    }
  }
  return column;
}

// Tests the raw token, quotes included, so a column named "check" in quotes is still taken as a
// column.
bool opens_table_constraint(std::string_view text, const Token& t) {
  for (const auto* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
    if (is(text, t, word)) return true;
  return false;
}

}  // namespace

std::string sqlite_unquoted_name(std::string_view name) {
  if (name.size() < 2) return std::string(name);
  const char open = name.front();
  const char close = open == '[' ? ']' : open;
  // A name without a matching pair of quotes comes back unchanged.
  if ((open != '"' && open != '`' && open != '[') || name.back() != close) return std::string(name);
  std::string out;
  const auto body = name.substr(1, name.size() - 2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    out += body[i];
    // A doubled closing quote stands for one: "a""b" becomes a"b. Brackets have no such doubling.
    if (open != '[' && body[i] == close && i + 1 < body.size() && body[i + 1] == close) ++i;
  }
  return out;
}

// Joins the tokens with single blanks, so layout makes no difference: "a  int" and A INT both give
// A INT. Tokens other than words and quoted names, such as string literals, keep their case
// because it is part of their value.
std::string sqlite_same_text(std::string_view text) {
  std::string out;
  for (const auto& t : meaningful_tokens(text)) {
    if (!out.empty()) out += ' ';
    const auto word = token_text(text, t);
    // SQLite reads names without regard to ASCII case, quoted or not.
    if (t.kind == TokenKind::Word)
      out += ascii_upper(word);
    else if (t.kind == TokenKind::QuotedName)
      out += ascii_upper(sqlite_unquoted_name(word));
    else
      out += word;
  }
  return out;
}

SqliteTableText sqlite_table_text(std::string_view create_table) {
  SqliteTableText table;
  const auto tokens = meaningful_tokens(create_table);
  std::size_t open = 0;
  while (open < tokens.size() && token_text(create_table, tokens[open]) != "(") ++open;
  int depth = 0;
  std::size_t element = open + 1;
  // Stays past the end when the list never closes, so the option loop below then reads nothing.
  std::size_t close = tokens.size();
  for (std::size_t at = open; at < tokens.size(); ++at) {
    const auto word = token_text(create_table, tokens[at]);
    if (word == "(") ++depth;
    // Tested before the depth drops, so the list's own closing parenthesis, still at depth 1, ends
    // the last element. In (a INT, CHECK (a > 0)) the inner one is at depth 2 and ends nothing.
    const bool ends = (word == "," && depth == 1) || (word == ")" && depth == 1);
    if (word == ")") --depth;
    if (!ends) continue;
    if (element < at) {
      if (opens_table_constraint(create_table, tokens[element]))
        table.constraints.push_back(sqlite_same_text(span(create_table, tokens, element, at)));
      else
        table.columns.push_back(column_text(create_table, tokens, element, at));
    }
    element = at + 1;
    if (depth == 0) {
      close = at;
      break;
    }
  }
  for (const auto& t : tokens)
    if (is(create_table, t, "AUTOINCREMENT")) table.autoincrement = true;
  // Options stand after the column list, so a column named strict does not set the flag.
  for (std::size_t at = close + 1; at < tokens.size(); ++at) {
    if (is(create_table, tokens[at], "STRICT")) table.strict = true;
    if (is(create_table, tokens[at], "ROWID")) table.without_rowid = true;
  }
  return table;
}

}  // namespace marovent::db::schema_diff
