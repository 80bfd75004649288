#include "db/jobs/tools/mysql_script_check.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "util/ascii.hpp"
#include "util/os_error.hpp"
#include "util/sql/lexer.hpp"
#include "util/sql/split.hpp"
#include "util/utf8.hpp"

namespace marovent::db {
namespace {

using sql::ClientScriptPiece;

constexpr std::string_view kNotAllowed = ", which a restore does not allow";

std::uint64_t line_of(std::string_view script, std::size_t offset) {
  return 1 + static_cast<std::uint64_t>(std::count(script.begin(), script.begin() + offset, '\n'));
}

bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether the argument of a USE names exactly `database`: bare, or in one kind of quotes with a
// doubled quote standing for one, and nothing after it. Whatever else it could mean to the
// client (a backslash, a second word) is not the target.
bool names_database(std::string_view argument, const std::string& database) {
  argument = trimmed(argument);
  if (argument.empty()) return false;
  const char quote = argument.front();
  if (quote != '`' && quote != '"' && quote != '\'')
    return argument == database && !std::ranges::any_of(argument, [](char c) {
             return is_blank(c) || c == '\\' || c == '`' || c == '"' || c == '\'' || c == ';';
           });
  if (argument.size() < 2 || argument.back() != quote) return false;
  std::string name;
  std::string_view inner = argument.substr(1, argument.size() - 2);
  for (std::size_t at = 0; at < inner.size(); ++at) {
    if (inner[at] == '\\') return false;
    if (inner[at] == quote && (at + 1 >= inner.size() || inner[++at] != quote)) return false;
    name += inner[at];
  }
  return name == database;
}

// A statement as a refusal shows it: its first line, cut short.
std::string shown(std::string_view statement) {
  std::string_view line = trimmed(statement.substr(0, statement.find('\n')));
  std::string_view cut = cut_at_char_boundary(line, 100);
  return std::string(cut) + (cut.size() < line.size() ? "..." : "");
}

// The first token of a statement that is code, lower-cased, and where the text after it starts.
struct Opening {
  std::string word;
  std::size_t after = 0;
};
std::optional<Opening> opening_of(std::string_view statement) {
  sql::Lexer lexer(statement, sql::Dialect::MySql);
  sql::Token token;
  while (lexer.next(token)) {
    if (sql::is_blank(token.kind)) continue;
    if (token.kind != sql::TokenKind::Word && lexer.text_of(token) != "?") return std::nullopt;
    return Opening{ascii_lower(lexer.text_of(token)), token.end};
  }
  return std::nullopt;
}

// LOAD DATA [LOW_PRIORITY | CONCURRENT] LOCAL INFILE, and LOAD XML the same way.
bool loads_local_file(std::string_view statement) {
  sql::Lexer lexer(statement, sql::Dialect::MySql);
  sql::Token token;
  while (lexer.next(token)) {
    if (token.kind != sql::TokenKind::Word) continue;
    const std::string word = ascii_lower(lexer.text_of(token));
    if (word == "local") return true;
    if (word == "infile") return false;
  }
  return false;
}

std::optional<std::string> refusal_of(const ClientScriptPiece& piece, const std::string& database) {
  if (piece.kind == ClientScriptPiece::Kind::BackslashCommand) {
    if (piece.text == "\\-") return std::nullopt;  // the dump asks for the sandbox: only less
    return fmt::format("holds the client command \"{}\"{}", piece.text, kNotAllowed);
  }
  auto opening = opening_of(piece.text);
  if (!opening) return std::nullopt;
  if (opening->word == "use") {
    if (names_database(piece.text.substr(opening->after), database)) return std::nullopt;
    return fmt::format("switches to another database ({}){}", shown(piece.text), kNotAllowed);
  }
  if (sql::is_mysql_client_command_word(opening->word))
    return fmt::format("holds the client command \"{}\"{}", opening->word, kNotAllowed);
  if (opening->word == "load" && loads_local_file(piece.text))
    return fmt::format("reads a local file (LOAD DATA LOCAL){}", kNotAllowed);
  return std::nullopt;
}

// Visits the pieces of a script, given bit by bit, and keeps the first refusal with its line.
class ScriptCheck {
 public:
  explicit ScriptCheck(const std::string& database)
      : reader_([this, &database](const ClientScriptPiece& piece) {
          auto refusal = refusal_of(piece, database);
          if (refusal)
            refused_ = fmt::format("line {} of the dump {}", line_ + line_of(text_, piece.offset),
                                   *refusal);
          return !refusal;
        }) {}

  // How many bytes of `text` are done with.
  std::size_t read(std::string_view text, bool at_end) {
    text_ = text;
    const std::size_t done = reader_.read(text, at_end);
    line_ += line_of(text, done) - 1;
    return done;
  }
  Result<void> outcome() {
    if (refused_) return fail(std::move(*refused_));
    return {};
  }
  bool refused() const { return refused_.has_value(); }

 private:
  sql::MySqlClientReader reader_;
  std::string_view text_;
  std::uint64_t line_ = 0;  // lines before the text being read
  std::optional<std::string> refused_;
};

}  // namespace

Result<void> check_mysql_script(std::string_view script, const std::string& database) {
  ScriptCheck check(database);
  check.read(script, true);
  return check.outcome();
}

Result<void> check_mysql_script_file(int fd, const std::string& database, std::size_t piece) {
  ScriptCheck check(database);
  std::string window;
  bool at_end = false;
  while (!at_end && !check.refused()) {
    const std::size_t had = window.size();
    window.resize(had + std::max(piece, had));
    std::size_t filled = had;
    while (filled < window.size()) {
      ssize_t got = ::read(fd, window.data() + filled, window.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(fmt::format("read dump: {}", os_error_text(errno)));
      if (got == 0) {
        at_end = true;
        break;
      }
      filled += static_cast<std::size_t>(got);
    }
    window.resize(filled);
    window.erase(0, check.read(window, at_end));
  }
  return check.outcome();
}

}  // namespace marovent::db
