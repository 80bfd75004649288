#include "util/sql/split.hpp"

#include <algorithm>
#include <cstdint>

#include "util/sql/lexer.hpp"
#include "util/utf8.hpp"

namespace marovent::sql {
namespace {

bool word_is(std::string_view word, std::string_view lower) {
  return word.size() == lower.size() &&
         std::equal(word.begin(), word.end(), lower.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a | 0x20 : a) == b; });
}

bool is_identifier_word(std::string_view word) {
  auto c = static_cast<unsigned char>(word.front());
  return c == '_' || c >= 0x80 || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// psql's rule: a semicolon ends a statement only outside parentheses and outside the
// BEGIN … END of a statement that opens CREATE [OR REPLACE] FUNCTION or PROCEDURE.
class PgState {
 public:
  bool may_end() const { return parens_ == 0 && begins_ == 0; }
  void reset() { *this = PgState(); }

  void symbol(char c) {
    if (c == '(') ++parens_;
    if (c == ')' && parens_ > 0) --parens_;
  }

  void word(std::string_view word) {
    if (!is_identifier_word(word)) return;
    if (word_is(word, "create") || word_is(word, "function") || word_is(word, "procedure") ||
        word_is(word, "or") || word_is(word, "replace")) {
      if (count_ < sizeof(initials_)) initials_[count_] = static_cast<char>(word.front() | 0x20);
    }
    ++count_;
    bool routine = initials_[0] == 'c' && (initials_[1] == 'f' || initials_[1] == 'p' ||
                                           (initials_[1] == 'o' && initials_[2] == 'r' &&
                                            (initials_[3] == 'f' || initials_[3] == 'p')));
    if (!routine || parens_ != 0) return;
    if (word_is(word, "begin"))
      ++begins_;
    else if (word_is(word, "case") && begins_ >= 1)
      ++begins_;  // CASE also closes with END
    else if (word_is(word, "end") && begins_ > 0)
      --begins_;
  }

 private:
  int parens_ = 0;
  int begins_ = 0;
  std::size_t count_ = 0;
  char initials_[4] = {};
};

// sqlite3_complete's state machine: a trigger's body ends only at ";END;".
class SqliteState {
 public:
  enum Input { Semi, Blank, Other, Explain, Create, Temp, Trigger, End };

  // Whether this semicolon completes the statement.
  bool semicolon() {
    state_ = kTransitions[state_][Semi];
    return state_ == kStart;
  }
  void blank() { state_ = kTransitions[state_][Blank]; }
  void other() { state_ = kTransitions[state_][Other]; }
  void word(std::string_view word) {
    Input input = Other;
    if (word_is(word, "explain"))
      input = Explain;
    else if (word_is(word, "create"))
      input = Create;
    else if (word_is(word, "temp") || word_is(word, "temporary"))
      input = Temp;
    else if (word_is(word, "trigger"))
      input = Trigger;
    else if (word_is(word, "end"))
      input = End;
    state_ = kTransitions[state_][input];
  }
  void reset() { state_ = kStart; }

 private:
  static constexpr int kStart = 1;
  // States: 0 nothing yet, 1 start, 2 normal, 3 after EXPLAIN, 4 after CREATE [TEMP],
  // 5 in a trigger, 6 after a semicolon in a trigger, 7 after its ";END".
  static constexpr std::uint8_t kTransitions[8][8] = {
      {1, 0, 2, 3, 4, 2, 2, 2}, {1, 1, 2, 3, 4, 2, 2, 2}, {1, 2, 2, 2, 2, 2, 2, 2},
      {1, 3, 3, 2, 4, 2, 2, 2}, {1, 4, 2, 2, 2, 4, 5, 2}, {6, 5, 5, 5, 5, 5, 5, 5},
      {6, 6, 5, 5, 5, 5, 5, 7}, {1, 7, 5, 5, 5, 5, 5, 5},
  };
  int state_ = kStart;
};

class Splitter {
 public:
  Splitter(std::string_view script, Dialect dialect) : lexer_(script, dialect), dialect_(dialect) {}

  std::vector<std::string> run() {
    Token token;
    while (lexer_.next(token)) {
      if (token.kind == TokenKind::Semicolon && ends_here()) {
        flush();
        continue;
      }
      take(token);
    }
    flush();
    return std::move(out_);
  }

 private:
  bool ends_here() {
    switch (dialect_) {
      case Dialect::Postgres:
        return pg_.may_end();
      case Dialect::Sqlite:
        return sqlite_.semicolon();
      case Dialect::MySql:
        return true;
    }
    return true;
  }

  void take(const Token& token) {
    if (token.kind != TokenKind::Space) {
      if (first_ == kNone) first_ = token.begin;
      last_ = token.end;
    }
    if (!is_blank(token.kind)) code_ = true;
    auto text = lexer_.text_of(token);
    switch (dialect_) {
      case Dialect::Postgres:
        if (token.kind == TokenKind::Word) pg_.word(text);
        if (token.kind == TokenKind::Symbol) pg_.symbol(text.front());
        break;
      case Dialect::Sqlite:
        if (token.kind == TokenKind::Semicolon)
          break;  // a semicolon that did not end the statement has moved the state already
        if (token.kind == TokenKind::Word)
          sqlite_.word(text);
        else if (is_blank(token.kind))
          sqlite_.blank();
        else
          sqlite_.other();
        break;
      case Dialect::MySql:
        break;
    }
  }

  void flush() {
    if (code_) out_.emplace_back(lexer_.text().substr(first_, last_ - first_));
    first_ = kNone;
    last_ = 0;
    code_ = false;
    pg_.reset();
    if (dialect_ == Dialect::Sqlite) sqlite_.reset();
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  Lexer lexer_;
  Dialect dialect_;
  PgState pg_;
  SqliteState sqlite_;
  std::size_t first_ = kNone;  // the statement's first token that is not white space
  std::size_t last_ = 0;       // the end of its last one
  bool code_ = false;          // whether it holds more than white space and comments
  std::vector<std::string> out_;
};

}  // namespace

std::vector<std::string> split_statements(std::string_view script, Dialect dialect) {
  std::string repaired;
  if (!is_valid_utf8(script)) {
    append_lossy_utf8(repaired, script);
    script = repaired;
  }
  return Splitter(script, dialect).run();
}

bool has_executable_text(std::string_view text, Dialect dialect) {
  Lexer lexer(text, dialect);
  Token token;
  while (lexer.next(token))
    if (!is_blank(token.kind)) return true;
  return false;
}

std::string first_word(std::string_view text, Dialect dialect, bool past_parentheses) {
  Lexer lexer(text, dialect);
  Token token;
  while (lexer.next(token)) {
    if (is_blank(token.kind)) continue;
    if (past_parentheses && token.kind == TokenKind::Symbol && text[token.begin] == '(') continue;
    if (token.kind != TokenKind::Word) return {};
    return leading_letters(lexer.text_of(token));
  }
  return {};
}

}  // namespace marovent::sql
