#pragma once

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

// Whether the text holds anything but white space and comments.
bool has_executable_text(std::string_view text, Dialect dialect);

// The first word of the text, lower-cased ASCII letters only, after white space and comments
// and, with `past_parentheses`, opening parentheses; empty when the text opens otherwise.
std::string first_word(std::string_view text, Dialect dialect, bool past_parentheses);

}  // namespace marovent::sql
