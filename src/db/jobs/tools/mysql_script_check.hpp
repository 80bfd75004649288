#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent::db {

// What a script for the mariadb client may hold when it is restored into `database`: SQL, the
// DELIMITER command, and a USE of that database (a dump written with --databases names its
// own). Read as the client reads it (sql::read_as_mysql_client); refused, naming the line:
//   any other client command (connect and \r, which log in elsewhere with the saved
//   password; use and \u of another database; source, system, tee, pager, charset, quit …):
//   "line {n} of the dump holds the client command \"{word}\", which a restore does not allow";
//   a USE of another database: "line {n} of the dump switches to another database ({text}), which
//   a restore does not allow";
//   LOAD DATA (or XML) LOCAL, which reads a file of this machine into a table: "line {n} of the
//   dump reads a local file (LOAD DATA LOCAL), which a restore does not allow".
// The client runs in a mode that refuses these too (mysql_client_command); this says which
// line before anything runs.
Result<void> check_mysql_script(std::string_view script, const std::string& database);

// The same for the open file `fd`, read from where it stands to its end in pieces of about
// `piece` bytes, never whole; a read error fails with "read dump: " and the system's text.
Result<void> check_mysql_script_file(int fd, const std::string& database,
                                     std::size_t piece = std::size_t{1} << 20);

}  // namespace marovent::db
