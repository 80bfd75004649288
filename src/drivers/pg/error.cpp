#include "drivers/pg/error.hpp"

#include "drivers/common/error_text.hpp"

namespace marovent::db {

std::string one_line(std::string text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (char c : text) {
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
  char* verbose = PQresultVerboseErrorMessage(result, PQERRORS_VERBOSE, PQSHOW_CONTEXT_ALWAYS);
  std::string text = verbose ? verbose : PQresultErrorMessage(result);
  if (verbose) PQfreemem(verbose);
  return one_line(std::move(text));
}

std::string pg_error_message(const PGconn* conn) {
  return sanitize_error(pg_connection_error(conn));
}

std::string pg_error_message(const PGresult* result) {
  return sanitize_error(pg_result_error(result));
}

std::string pg_error_message(const PgConnectError& error) {
  return sanitize_error(error.server_report.value_or(error.message));
}

}  // namespace marovent::db
