#pragma once

#include <mysql.h>

#include <string>
#include <string_view>

#include "db/live/run/statement_outcome.hpp"
#include "drivers/mysql/statement.hpp"

namespace marovent::db {

// Runs one statement once on a leased session, fetching its rows unbuffered: the window is kept
// and the rest only counted. Each result set with rows gives a page whose columns come from the
// metadata, in the server's order; a query ("select", "with", ...) without rows gives an empty
// page, any other statement without rows (or without a result at all) the notice "OK". A killed
// or timed-out statement fails marked interrupted, with the server's text; other errors pass
// the database-command error rule. A failure ends the list, after the pages before it.
StatementOutcomes run_mysql_statement(MYSQL* session, std::string_view statement,
                                      const PageWindow& window);

// The type of a result column as MySQL names it: "INT", "BIGINT UNSIGNED", "VARCHAR", "JSON".
std::string mysql_type_name(const MySqlField& field);

// Whether the driver's error ("ERROR {code} (...): ...") carries one of the server's codes for
// an interrupted statement: 1317 (KILL QUERY), 1969 (MariaDB's max_statement_time) or 3024
// (MySQL's max_execution_time). The message itself is never read: a table may be named
// "interrupted" too.
bool is_mysql_cancel_error(std::string_view error_text);

}  // namespace marovent::db
