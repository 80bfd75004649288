#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/sql/dialect.hpp"

namespace marovent::sql {

// The statements of `script` as the engine's own client cuts them, trimmed of white space,
// without their semicolons, none holding only white space and comments, in script order.
// A semicolon inside a quoted run, a comment or a dollar-quoted body never cuts; besides:
//   PostgreSQL (as psql): nor one inside parentheses, nor one inside the BEGIN … END body of a
//     CREATE [OR REPLACE] FUNCTION or PROCEDURE (BEGIN ATOMIC).
//   SQLite (as sqlite3_complete): nor one inside CREATE [TEMP] TRIGGER … BEGIN … END.
//   MySQL/MariaDB (as the mariadb client): a DELIMITER command, on a line of its own where no
//     statement is under way or as a statement of its own, sets the text that ends statements
//     from then on, found even inside a word; under another delimiter a semicolon is text. The
//     command is no statement.
// Ill-formed UTF-8 is first repaired, each bad sequence becoming U+FFFD.
std::vector<std::string> split_statements(std::string_view script, Dialect dialect);

// What the mariadb client reads in a script, as a check of the script sees it, in text order:
// each statement (as split_statements cuts it, without copying it), and each backslash command
// ("\r", "\u", "\-" …) met outside quotes and comments, the backslash and the character after it.
// Besides the statements of split_statements, a line that opens with one of the client's own
// command words (connect, use, source …) where no statement is under way, and holds neither the
// delimiter nor "\g", is a statement of its own, as the client runs it. The text is read as it
// is, a byte that is no part of well-formed UTF-8 as a part of a word. `visit` returns false to
// stop.
struct ClientScriptPiece {
  enum class Kind { Statement, BackslashCommand };
  Kind kind;
  std::string_view text;
  std::size_t offset;  // where `text` starts in the script
};
void read_as_mysql_client(std::string_view script,
                          const std::function<bool(const ClientScriptPiece&)>& visit);

// The same for a script that comes piece by piece, so that memory holds about a piece: each
// `read` is given what has come and is not done with yet, and answers how many of its bytes are
// done with (every piece in them visited); the rest is to be given again, with more after it.
// A statement or command line is visited only once it is whole, or the script ends.
class MySqlClientReader {
 public:
  explicit MySqlClientReader(std::function<bool(const ClientScriptPiece&)> visit)
      : visit_(std::move(visit)) {}
  std::size_t read(std::string_view text, bool at_end);
  bool stopped() const { return stopped_; }  // a visit returned false

 private:
  std::function<bool(const ClientScriptPiece&)> visit_;
  std::string delimiter_ = ";";
  bool at_line_start_ = true;
  bool stopped_ = false;
};

// The mariadb client's own command words, lower-case: "connect", "use", "source", "delimiter" …
bool is_mysql_client_command_word(std::string_view word);

// Whether the text holds anything but white space and comments.
bool has_executable_text(std::string_view text, Dialect dialect);

// The first word of the text, lower-cased ASCII letters only, after white space and comments
// and, with `past_parentheses`, opening parentheses; empty when the text opens otherwise.
std::string first_word(std::string_view text, Dialect dialect, bool past_parentheses);

}  // namespace marovent::sql
