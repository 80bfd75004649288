/*
 * Asks each engine for its version with a one-row query. Failed queries, missing rows and NULL
 * values all end as nullopt, so callers get no error text from here.
 */
#include "db/live/connect/server_version.hpp"

namespace marovent::db {

std::optional<std::string> pg_server_version(PGconn* conn) {
  PGresult* res = PQexec(conn, "SELECT current_setting('server_version')");
  std::optional<std::string> version;
  // A null result from PQexec also fails this test, because PQresultStatus reports it as a fatal
  // error.
  if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1 && !PQgetisnull(res, 0, 0))
    version = PQgetvalue(res, 0, 0);
  // The version was copied into a string above; PQgetvalue's pointer dies with the result.
  PQclear(res);
  return version;
}

std::optional<std::string> mysql_server_version(MYSQL* session) {
  if (mysql_query(session, "SELECT VERSION()") != 0) return std::nullopt;
  MYSQL_RES* res = mysql_store_result(session);
  if (!res) return std::nullopt;
  std::optional<std::string> version;
  if (MYSQL_ROW row = mysql_fetch_row(res); row && row[0]) version = row[0];
  mysql_free_result(res);
  return version;
}

std::optional<std::string> sqlite_library_version(SqliteConnection& connection) {
  auto stmt = connection.prepare("SELECT sqlite_version()");
  if (!stmt) return std::nullopt;
  if (auto row = stmt->step(); row && *row) return stmt->column_text(0);
  return std::nullopt;
}

}  // namespace marovent::db
