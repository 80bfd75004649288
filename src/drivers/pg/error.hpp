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

// A failed result in its detailed form: severity, SQLSTATE, message, detail, hint, position,
// context, schema, table, column, data type, constraint and source location, as the server
// reported them; for a result without a server report, the client library's message.
std::string pg_result_error(const PGresult* result);

// The database-command rule applied to the detailed rendering of an error: for a failed
// connect the server's report where it sent one, else the client library's text.
std::string pg_error_message(const PGconn* conn);
std::string pg_error_message(const PGresult* result);
std::string pg_error_message(const PgConnectError& error);

// Collapses line breaks and the tabs after them into single spaces, and trims the ends.
std::string one_line(std::string text);

}  // namespace marovent::db
