#include "util/sql/lexer.hpp"

#include <array>

namespace marovent::sql {
namespace {

constexpr bool is_ascii_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// The length of the Unicode white space character whose bytes start at `at`, or 0. Only the
// lead bytes 0xC2, 0xE1, 0xE2 and 0xE3 can open one.
std::size_t unicode_space_length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  switch (byte(0)) {
    case 0xC2:
      return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
    case 0xE1:
      return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;  // U+1680
    case 0xE2:
      if (byte(1) == 0x80) {
        auto c = byte(2);
        return (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF ? 3 : 0;
      }
      return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:
      return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;  // U+3000
    default:
      return 0;
  }
}

// Bytes that may continue a word: letters, digits, "_", "$" and every byte of a character
// beyond ASCII (the white space ones are looked for separately).
constexpr std::array<bool, 256> kWordBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0; c < 256; ++c)
    bytes[c] = is_letter(c) || is_digit(c) || c == '_' || c == '$' || c >= 0x80;
  return bytes;
}();

// A PostgreSQL dollar-quote tag character: a letter, "_", a byte beyond ASCII or (after the
// first) a digit.
bool is_tag_byte(unsigned char c, bool first) {
  return is_letter(c) || c == '_' || c >= 0x80 || (!first && is_digit(c));
}

}  // namespace

std::string leading_letters(std::string_view word) {
  std::string out;
  for (char c : word) {
    auto b = static_cast<unsigned char>(c);
    if (!is_letter(b)) break;
    out.push_back(static_cast<char>(b | 0x20));
  }
  return out;
}

std::size_t Lexer::space_end(std::size_t at) const {
  while (at < text_.size()) {
    auto c = static_cast<unsigned char>(text_[at]);
    if (is_ascii_space(c)) {
      ++at;
    } else if (auto n = c >= 0x80 ? unicode_space_length(text_, at) : 0) {
      at += n;
    } else {
      break;
    }
  }
  return at;
}

std::size_t Lexer::word_end(std::size_t at) const {
  while (at < text_.size()) {
    auto c = static_cast<unsigned char>(text_[at]);
    if (!kWordBytes[c]) break;
    if (c >= 0x80 && unicode_space_length(text_, at)) break;
    ++at;
  }
  return at;
}

// A run from the opening character at `at` to `close`; a doubled `close` stays inside, and
// with `backslash` so does any character after a backslash.
Token Lexer::quoted(std::size_t at, char close, bool backslash, TokenKind kind) const {
  std::size_t pos = at + 1;
  while (pos < text_.size()) {
    char c = text_[pos];
    if (backslash && c == '\\') {
      pos += 2;
      continue;
    }
    ++pos;
    if (c != close) continue;
    if (close != ']' && pos < text_.size() && text_[pos] == close) {
      ++pos;
      continue;
    }
    return {kind, at, pos, true};
  }
  return {kind, at, text_.size(), false};
}

// "/*" at `at` to its "*/"; PostgreSQL nests them.
Token Lexer::block_comment(std::size_t at) const {
  bool nests = dialect_ == Dialect::Postgres;
  int depth = 1;
  std::size_t pos = at + 2;
  while (pos + 1 < text_.size()) {
    if (text_[pos] == '*' && text_[pos + 1] == '/') {
      pos += 2;
      if (--depth == 0) return {TokenKind::Comment, at, pos, true};
    } else if (nests && text_[pos] == '/' && text_[pos + 1] == '*') {
      pos += 2;
      ++depth;
    } else {
      ++pos;
    }
  }
  return {TokenKind::Comment, at, text_.size(), false};
}

// PostgreSQL: a `$tag$` at `at` opens a body that runs to the same delimiter, or to the end of
// the text when it never comes (as psql keeps reading).
bool Lexer::dollar_quote(std::size_t at, Token& token) const {
  std::size_t end = at + 1;
  while (end < text_.size() && is_tag_byte(static_cast<unsigned char>(text_[end]), end == at + 1))
    ++end;
  if (end >= text_.size() || text_[end] != '$') return false;
  auto delimiter = text_.substr(at, end + 1 - at);
  auto close = text_.find(delimiter, end + 1);
  if (close == std::string_view::npos)
    token = {TokenKind::String, at, text_.size(), false};
  else
    token = {TokenKind::String, at, close + delimiter.size(), true};
  return true;
}

bool Lexer::next(Token& token) {
  if (pos_ >= text_.size()) return false;
  const std::size_t at = pos_;
  const auto c = static_cast<unsigned char>(text_[at]);
  const auto next_byte = [&](std::size_t i) {
    return at + i < text_.size() ? static_cast<unsigned char>(text_[at + i]) : 0;
  };
  const bool mysql = dialect_ == Dialect::MySql;

  if (is_ascii_space(c) || (c >= 0x80 && unicode_space_length(text_, at))) {
    token = {TokenKind::Space, at, space_end(at)};
  } else if (kWordBytes[c] && c != '$') {
    std::size_t end = word_end(at);
    // PostgreSQL's E'…' takes backslash escapes.
    if (dialect_ == Dialect::Postgres && end == at + 1 && (c == 'E' || c == 'e') &&
        next_byte(1) == '\'') {
      token = quoted(at + 1, '\'', true, TokenKind::String);
      token.begin = at;
    } else {
      token = {TokenKind::Word, at, end};
    }
  } else if (c == '\'') {
    token = quoted(at, '\'', mysql, TokenKind::String);
  } else if (c == '"') {
    token = quoted(at, '"', mysql, mysql ? TokenKind::String : TokenKind::QuotedName);
  } else if (c == '`' && dialect_ != Dialect::Postgres) {
    token = quoted(at, '`', false, TokenKind::QuotedName);
  } else if (c == '[' && dialect_ == Dialect::Sqlite) {
    token = quoted(at, ']', false, TokenKind::QuotedName);
  } else if (c == '-' && next_byte(1) == '-' &&
             (!mysql || next_byte(2) == 0 || is_ascii_space(next_byte(2)))) {
    auto lf = text_.find('\n', at + 2);
    token = {TokenKind::Comment, at, lf == std::string_view::npos ? text_.size() : lf};
  } else if (c == '#' && mysql) {
    auto lf = text_.find('\n', at + 1);
    token = {TokenKind::Comment, at, lf == std::string_view::npos ? text_.size() : lf};
  } else if (c == '/' && next_byte(1) == '*') {
    if (mysql && (next_byte(2) == '!' || (next_byte(2) == 'M' && next_byte(3) == '!'))) {
      std::size_t end = at + (next_byte(2) == '!' ? 3 : 4);
      while (end < text_.size() && is_digit(static_cast<unsigned char>(text_[end]))) ++end;
      token = {TokenKind::CodeMarker, at, end};
      in_code_comment_ = true;
    } else {
      token = block_comment(at);
    }
  } else if (c == '*' && next_byte(1) == '/' && in_code_comment_) {
    token = {TokenKind::CodeMarker, at, at + 2};
    in_code_comment_ = false;
  } else if (c == '$' && dialect_ == Dialect::Postgres && dollar_quote(at, token)) {
    // token set
  } else if (c == '$' && (dialect_ == Dialect::Sqlite || is_digit(next_byte(1)))) {
    token = {TokenKind::Word, at, word_end(at + 1)};  // $1, SQLite's $name
  } else if (c == ';') {
    token = {TokenKind::Semicolon, at, at + 1};
  } else {
    token = {TokenKind::Symbol, at, at + 1};
  }
  pos_ = token.end;
  return true;
}

std::string_view dialect_name(Dialect dialect) {
  switch (dialect) {
    case Dialect::Postgres:
      return "postgresql";
    case Dialect::MySql:
      return "mysql";
    case Dialect::Sqlite:
      return "sqlite";
  }
  return "";
}

std::optional<Dialect> dialect_from_name(std::string_view name) {
  for (auto d : {Dialect::Postgres, Dialect::MySql, Dialect::Sqlite})
    if (dialect_name(d) == name) return d;
  return std::nullopt;
}

}  // namespace marovent::sql
