/*
 * Turns libpq's errors into display text, in two layers: the connection and result functions build
 * the full text, and the pg_error_message overloads pass it through sanitize_error. Connection
 * errors are flattened to one line, while statement errors with report fields keep their line
 * breaks.
 */
#include "drivers/pg/error.hpp"

#include <fmt/format.h>

#include "drivers/common/error_text.hpp"

namespace marovent::db {

std::string one_line(std::string text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (char c : text) {
    // Breaks are held back and written as one space before the next character, so "a\n\tb" becomes
    // "a b" and breaks at either end vanish. A tab inside a line is kept.
    if (c == '\n' || c == '\r' || (c == '\t' && pending_space)) {
      pending_space = true;
      continue;
    }
    if (pending_space && !out.empty()) out += ' ';
    pending_space = false;
    out += c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return valid_utf8(out);
}

std::string pg_connection_error(const PGconn* conn) {
  if (!conn) return "out of memory";
  return one_line(PQerrorMessage(conn));
}

std::string pg_result_error(const PGresult* result) {
  if (!result) return "out of memory";
  if (!PQresultErrorField(result, PG_DIAG_SEVERITY)) return one_line(PQresultErrorMessage(result));
  // The caret line is aligned by blanks under the LINE line: the text keeps its line breaks.
  char* shown = PQresultVerboseErrorMessage(result, PQERRORS_DEFAULT, PQSHOW_CONTEXT_ERRORS);
  // The library allocated `shown`, so it is copied before being freed. Null falls back to the
  // message stored in the result.
  std::string text = shown ? shown : PQresultErrorMessage(result);
  if (shown) PQfreemem(shown);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return valid_utf8(text);
}

std::string pg_result_details(const PGresult* result) {
  if (!result || !PQresultErrorField(result, PG_DIAG_SEVERITY)) return {};
  std::string out;
  // Absent and empty fields add no line, and the break goes before a line, so the text never ends
  // in one.
  auto line = [&](std::string_view label, const char* value) {
    if (!value || !*value) return;
    if (!out.empty()) out += '\n';
    out += fmt::format("{}:  {}", label, value);
  };
  line("SQLSTATE", PQresultErrorField(result, PG_DIAG_SQLSTATE));
  line("SCHEMA NAME", PQresultErrorField(result, PG_DIAG_SCHEMA_NAME));
  line("TABLE NAME", PQresultErrorField(result, PG_DIAG_TABLE_NAME));
  line("COLUMN NAME", PQresultErrorField(result, PG_DIAG_COLUMN_NAME));
  line("DATATYPE NAME", PQresultErrorField(result, PG_DIAG_DATATYPE_NAME));
  line("CONSTRAINT NAME", PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME));
  const char* function = PQresultErrorField(result, PG_DIAG_SOURCE_FUNCTION);
  const char* file = PQresultErrorField(result, PG_DIAG_SOURCE_FILE);
  const char* number = PQresultErrorField(result, PG_DIAG_SOURCE_LINE);
  if (file) {
    std::string where = function ? fmt::format("{}, {}", function, file) : std::string(file);
    if (number) where += fmt::format(":{}", number);
    line("LOCATION", where.c_str());
  }
  return valid_utf8(out);
}

std::string pg_error_message(const PGconn* conn) {
  return sanitize_error(pg_connection_error(conn));
}

std::string pg_error_message(const PGresult* result) {
  return sanitize_error(pg_result_error(result));
}

std::string pg_error_message(const PgConnectError& error) {
  // The server's own report, when there is one, replaces the longer connection text.
  return sanitize_error(error.server_report.value_or(error.message));
}

}  // namespace marovent::db
