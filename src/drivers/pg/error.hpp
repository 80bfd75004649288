#pragma once

#include <libpq-fe.h>

#include <optional>
#include <string>

namespace marovent::db {

// Why a session could not be opened.
struct PgConnectError {
  std::string message;  // the client library's text, on one line
  // The server's error report in its detailed form, when the server refused the session
  // (a wrong password, an unknown database); absent for the client library's own failures.
  std::optional<std::string> server_report;
};

// The client library's message for a connection, on one line: libpq ends its texts with a line
// break and indents continuation lines with tabs.
std::string pg_connection_error(const PGconn* conn);

// A failed result as psql prints it at its default verbosity, one line each: severity and
// message, DETAIL, HINT, the statement's LINE with its caret under the failing place, CONTEXT.
// For a result without a server report, the client library's message on one line.
std::string pg_result_error(const PGresult* result);

// What that rendering leaves out of the server's report and the verbose one shows: SQLSTATE,
// the schema, table, column, data type and constraint names, and the server's source LOCATION,
// one "LABEL:  value" line each; empty for a result without a server report.
std::string pg_result_details(const PGresult* result);

// The database-command rule applied to an error's text: for a failed result its rendering
// above, for a failed connect the server's detailed report where it sent one, else the client
// library's text.
std::string pg_error_message(const PGconn* conn);
std::string pg_error_message(const PGresult* result);
std::string pg_error_message(const PgConnectError& error);

// Collapses line breaks and the tabs after them into single spaces, and trims the ends.
std::string one_line(std::string text);

}  // namespace marovent::db
