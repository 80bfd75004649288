#pragma once

#include <string_view>

#include "db/live/run/statement_outcome.hpp"
#include "drivers/sqlite/connection.hpp"

namespace marovent::db {

// Runs one statement once. A statement with result columns gives a page of them (also without
// rows), stepped to its end with only the window kept; any other gives "OK — {n} rows
// affected" with the rows this statement changed (0 when it changed none). A failing step
// fails the statement, an interrupted one with "Query cancelled" marked interrupted. Placeholders
// and NUL are refused before anything runs.
StatementOutcome run_sqlite_statement(SqliteConnection& db, std::string_view statement,
                                      const PageWindow& window);

}  // namespace marovent::db
