#include "util/sql/split.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "util/sql/lexer.hpp"
#include "util/utf8.hpp"

namespace marovent::sql {
namespace {

bool word_is(std::string_view word, std::string_view lower) {
  return word.size() == lower.size() &&
         std::equal(word.begin(), word.end(), lower.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a | 0x20 : a) == b; });
}

bool is_line_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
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

// The argument of the mariadb client's DELIMITER command, read as the client reads it: after
// white space, a quoted text (a doubled quote standing for one) or a run up to a blank, a
// backslash taking the character after it as it is. Nothing for what the client refuses with a
// message and leaves the delimiter as it was: no argument, or one that holds a backslash.
std::optional<std::string> delimiter_argument(std::string_view rest) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t at = 0;
  while (at < rest.size() && blank(rest[at])) ++at;
  char quote = 0;
  if (at < rest.size() && (rest[at] == '\'' || rest[at] == '"' || rest[at] == '`'))
    quote = rest[at++];
  std::string out;
  for (; at < rest.size(); ++at) {
    char c = rest[at];
    if (c == '\\' && at + 1 < rest.size()) {
      out += rest[++at];
    } else if (quote && c == quote && at + 1 < rest.size() && rest[at + 1] == quote) {
      out += rest[++at];
    } else if (quote ? c == quote : (c == ' ' || c == '\r' || c == '\n')) {
      break;
    } else {
      out += c;
    }
  }
  if (out.empty() || out.find('\\') != std::string::npos) return std::nullopt;
  return out;
}

// The mariadb client's commands by name, as it matches the first word of a line or statement
// (ASCII case ignored).
constexpr std::string_view kClientCommandWords[] = {
    "?",       "charset", "clear",  "connect",   "delimiter", "edit",  "ego",     "exit", "go",
    "help",    "nopager", "notee",  "nowarning", "pager",     "print", "prompt",  "quit", "rehash",
    "sandbox", "source",  "status", "system",    "tee",       "use",   "warnings"};

class Splitter {
 public:
  using Visit = std::function<bool(const ClientScriptPiece&)>;

  // For a check that reads a script piece by piece: where the piece stands in it.
  struct Window {
    const Visit* visit;
    std::string delimiter;  // in force where the piece starts
    bool at_line_start;     // whether a line starts with the piece
    bool at_end;            // whether the script ends with it
  };

  Splitter(std::string_view script, Dialect dialect)
      : text_(script), lexer_(script, dialect), dialect_(dialect) {}
  Splitter(std::string_view script, const Window& window)
      : text_(script),
        lexer_(script, Dialect::MySql),
        dialect_(Dialect::MySql),
        delimiter_(window.delimiter),
        visit_(window.visit),
        at_line_start_(window.at_line_start),
        at_end_(window.at_end) {}

  std::vector<std::string> run() {
    Token token;
    while (!stopped_ && next(token)) {
      if (dialect_ == Dialect::MySql && mysql_token(token)) continue;
      if (token.kind == TokenKind::Semicolon && ends_here()) {
        end_statement();
        done_ = token.end;
        continue;
      }
      take(token);
    }
    if (at_end_ && !stopped_) flush();
    return std::move(out_);
  }

  // After a run of a window: the bytes done with (every piece in them visited), the delimiter in
  // force after them, and whether a visit asked to stop.
  std::size_t done() const { return at_end_ && !stopped_ ? text_.size() : done_; }
  const std::string& delimiter() const { return delimiter_; }
  bool stopped_by_visit() const { return stopped_by_visit_; }

 private:
  // The lexer's next token, placed in the whole script.
  bool next(Token& token) {
    if (!lexer_.next(token)) return false;
    token.begin += base_;
    token.end += base_;
    return true;
  }
  // Reads on from `at`, where a delimiter or a command line ended.
  void restart(std::size_t at) {
    base_ = at;
    lexer_ = Lexer(text_.substr(at), dialect_);
  }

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

  // The mariadb client's own reading of a script: a line whose first word is DELIMITER, met
  // where no statement is under way, is its command and no statement; and a delimiter other
  // than ";" ends a statement wherever it starts outside quotes and comments, even inside a
  // word, while a semicolon is then plain text. True when the token is dealt with here.
  bool mysql_token(const Token& token) {
    if (visit_ && client_command(token)) return true;
    if (token.kind == TokenKind::Word && !pending_ && opens_line(token.begin) &&
        is_delimiter_word(token, text_.size())) {
      auto line_end = whole_line_end(token.end);
      if (!line_end) return true;
      set_delimiter(text_.substr(token.end, *line_end - token.end));
      reset();  // a comment before the command goes with it
      restart(*line_end);
      done_ = *line_end;
      return true;
    }
    if (delimiter_ == ";") return false;
    // The client looks for the delimiter before it opens a quoted run or a comment, and
    // nowhere inside them.
    bool code = token.kind == TokenKind::Word || token.kind == TokenKind::Symbol ||
                token.kind == TokenKind::Semicolon || token.kind == TokenKind::CodeMarker;
    std::size_t last = code ? token.end : token.begin + 1;
    for (std::size_t at = token.begin; at < last; ++at) {
      if (!text_.substr(at).starts_with(delimiter_)) continue;
      if (at > token.begin) take({token.kind, token.begin, at, true});
      end_statement();
      restart(at + delimiter_.size());
      done_ = base_;
      return true;
    }
    if (token.kind == TokenKind::Semicolon) {
      take(token);
      return true;
    }
    return false;
  }

  // For a check of the script: the client's backslash commands, and its commands that take a
  // line of their own. True when the token is dealt with here.
  bool client_command(const Token& token) {
    const std::string_view text = text_.substr(token.begin, token.end - token.begin);
    if (token.kind == TokenKind::Symbol && text == "\\") {
      if (token.end < text_.size() && text_[token.end] != 'N') {  // \N is NULL, no command
        report(
            {ClientScriptPiece::Kind::BackslashCommand, text_.substr(token.begin, 2), token.begin});
        return true;
      }
      return false;
    }
    if (pending_ || !opens_line(token.begin) || is_delimiter_word(token, text_.size()))
      return false;
    if (token.kind != TokenKind::Word && !(token.kind == TokenKind::Symbol && text == "?"))
      return false;
    std::size_t word_end = token.end;
    while (word_end < text_.size() && !is_line_blank(text_[word_end])) ++word_end;
    if (!is_mysql_client_command_word(text_.substr(token.begin, word_end - token.begin)))
      return false;
    auto line_end = whole_line_end(token.end);
    if (!line_end) return true;
    const std::string_view line = text_.substr(token.begin, *line_end - token.begin);
    if (line.find("\\g") != std::string_view::npos ||
        line.find(delimiter_) != std::string_view::npos)
      return false;  // the client reads it on, as a statement
    report({ClientScriptPiece::Kind::Statement, line, token.begin});
    reset();
    restart(*line_end);
    done_ = *line_end;
    return true;
  }

  // Where the line that `at` is in ends; none when a window ends inside it, which then stops
  // here, to be read again with more of the script.
  std::optional<std::size_t> whole_line_end(std::size_t at) {
    std::size_t line_end = text_.find('\n', at);
    if (line_end == std::string_view::npos && !at_end_) {
      stopped_ = true;
      return std::nullopt;
    }
    return std::min(line_end, text_.size());
  }

  void report(const ClientScriptPiece& piece) {
    if (!(*visit_)(piece)) stopped_ = stopped_by_visit_ = true;
  }

  // Whether only blanks stand between the start of the line and `at`.
  bool opens_line(std::size_t at) const {
    while (at > 0 && (text_[at - 1] == ' ' || text_[at - 1] == '\t' || text_[at - 1] == '\r')) --at;
    return at == 0 ? at_line_start_ : text_[at - 1] == '\n';
  }
  // The word DELIMITER on its own or before a blank, the text ending at `end`.
  bool is_delimiter_word(const Token& token, std::size_t end) const {
    if (!word_is(text_.substr(token.begin, token.end - token.begin), "delimiter")) return false;
    if (token.end >= end) return true;
    char after = text_[token.end];
    return after == ' ' || after == '\t' || after == '\r' || after == '\n';
  }
  void set_delimiter(std::string_view rest) {
    if (auto delimiter = delimiter_argument(rest)) delimiter_ = std::move(*delimiter);
  }

  void take(const Token& token) {
    if (token.kind != TokenKind::Space) {
      if (first_ == kNone) first_ = token.begin;
      last_ = token.end;
    }
    if (!is_blank(token.kind)) code_ = true;
    if (token.kind != TokenKind::Space && token.kind != TokenKind::Comment && !pending_) {
      pending_ = true;
      opening_ = token;
    }
    auto text = text_.substr(token.begin, token.end - token.begin);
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

  // At a delimiter. The mariadb client takes a statement that opens with the word DELIMITER
  // as its command, there too.
  void end_statement() {
    if (dialect_ == Dialect::MySql && pending_ && opening_.kind == TokenKind::Word &&
        is_delimiter_word(opening_, last_)) {
      set_delimiter(text_.substr(opening_.end, last_ - opening_.end));
      reset();
      return;
    }
    flush();
  }

  void flush() {
    if (code_ && visit_)
      report({ClientScriptPiece::Kind::Statement, text_.substr(first_, last_ - first_), first_});
    else if (code_)
      out_.emplace_back(text_.substr(first_, last_ - first_));
    reset();
  }

  void reset() {
    first_ = kNone;
    last_ = 0;
    code_ = false;
    pending_ = false;
    pg_.reset();
    if (dialect_ == Dialect::Sqlite) sqlite_.reset();
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::string_view text_;
  Lexer lexer_;
  std::size_t base_ = 0;  // where the lexer's text starts in the script
  Dialect dialect_;
  PgState pg_;
  SqliteState sqlite_;
  std::string delimiter_ = ";";  // MySQL's, as DELIMITER sets it
  std::size_t first_ = kNone;    // the statement's first token that is not white space
  std::size_t last_ = 0;         // the end of its last one
  bool code_ = false;            // whether it holds more than white space and comments
  bool pending_ = false;         // whether it holds more than white space and plain comments
  Token opening_{};              // its first token of that more, once `pending_`
  std::vector<std::string> out_;
  const Visit* visit_ = nullptr;  // a check's: given every piece, and nothing collected
  bool at_line_start_ = true;
  bool at_end_ = true;
  std::size_t done_ = 0;  // the end of the last statement or command line
  bool stopped_ = false;
  bool stopped_by_visit_ = false;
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

std::size_t MySqlClientReader::read(std::string_view text, bool at_end) {
  if (stopped_) return 0;
  Splitter splitter(text, Splitter::Window{&visit_, delimiter_, at_line_start_, at_end});
  splitter.run();
  stopped_ = splitter.stopped_by_visit();
  delimiter_ = splitter.delimiter();
  const std::size_t done = splitter.done();
  if (done > 0) at_line_start_ = text[done - 1] == '\n';
  return done;
}

void read_as_mysql_client(std::string_view script,
                          const std::function<bool(const ClientScriptPiece&)>& visit) {
  MySqlClientReader(visit).read(script, true);
}

bool is_mysql_client_command_word(std::string_view word) {
  return std::ranges::any_of(kClientCommandWords,
                             [&](std::string_view name) { return word_is(word, name); });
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
