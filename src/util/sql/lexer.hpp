#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/sql/dialect.hpp"
#include "util/utf8.hpp"

namespace marovent::sql {

enum class TokenKind {
  Space,       // a run of white space (ASCII and Unicode White_Space)
  Comment,     // "--" or "#" to the line end, or a block comment
  CodeMarker,  // MySQL: the "/*!…" opening of a versioned comment, or its "*/"; its body is code
  Word,        // a keyword, name, number or parameter
  QuotedName,  // "…", `…` or […], as the dialect has them
  String,      // a string literal, PostgreSQL's dollar-quoted bodies included
  Semicolon,
  Symbol,  // any other character
};

// One token: where it is in the text, in bytes. `closed` is false for a quoted run or block
// comment that the text ends inside.
struct Token {
  TokenKind kind;
  std::size_t begin;
  std::size_t end;
  bool closed = true;
};

// Whether a token carries no meaning of its own: white space, a comment, a versioned comment's
// brackets.
inline bool is_blank(TokenKind kind) {
  return kind == TokenKind::Space || kind == TokenKind::Comment || kind == TokenKind::CodeMarker;
}

// The Unicode White_Space set, as the rest of the program reads it.
using marovent::is_white_space;

// Reads a text as one engine's own client does, token by token, from the start. The text is
// expected to be well-formed UTF-8; other bytes at or above 0x80 read as parts of words.
//
//   PostgreSQL: '…' with doubled quotes, E'…' with backslash escapes, $tag$…$tag$ bodies,
//     "…" names, "--" comments and nested /* */ comments.
//   MySQL/MariaDB: '…' and "…" strings with backslash escapes and doubled quotes, `…` names,
//     "#" comments, "--" comments only before a blank or the end of the line, /* */ comments,
//     and /*! … */ (or /*M! … */) read as code.
//   SQLite: '…' strings, "…", […] and `…` names, "--" and /* */ comments.
class Lexer {
 public:
  Lexer(std::string_view text, Dialect dialect) : text_(text), dialect_(dialect) {}

  // The next token, or false at the end of the text.
  bool next(Token& token);

  std::string_view text() const { return text_; }
  std::string_view text_of(const Token& token) const {
    return text_.substr(token.begin, token.end - token.begin);
  }

 private:
  std::size_t space_end(std::size_t at) const;
  std::size_t word_end(std::size_t at) const;
  Token quoted(std::size_t at, char close, bool backslash, TokenKind kind) const;
  Token block_comment(std::size_t at) const;
  bool dollar_quote(std::size_t at, Token& token) const;

  std::string_view text_;
  Dialect dialect_;
  std::size_t pos_ = 0;
  bool in_code_comment_ = false;  // MySQL, inside /*! … */
};

// The ASCII letters that open a word, lower-cased ("Select1" gives "select").
std::string leading_letters(std::string_view word);

}  // namespace marovent::sql
