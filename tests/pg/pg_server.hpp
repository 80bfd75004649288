/*
 * Takes the address and credentials of the test server from the environment and reads single
 * values over a connection. The variables are looked up whenever a PgServer is constructed.
 */
#pragma once

#include <optional>
#include <string>

#include "../pg/service_env.hpp"
#include "drivers/pg/connect.hpp"

namespace marovent::testing_env {

// The loopback PostgreSQL that scripts/services/postgres.sh started.
struct PgServer {
  std::string host = require_env("PG_HOST");
  std::uint16_t port = require_port("PG_PORT");
  std::uint16_t plain_port = require_port("PG_PLAIN_PORT");
  std::string user = require_env("PG_USER");
  std::string password = require_env("PG_PASSWORD");
  std::string database = require_env("PG_DATABASE");
  std::string other_name_host = require_env("PG_OTHER_NAME_HOST");
  std::string ca_file = require_env("PG_CA_FILE");
  std::string cert_user = require_env("PG_CERT_USER");
  std::string client_cert = require_env("PG_CLIENT_CERT");
  std::string client_key = require_env("PG_CLIENT_KEY");
  std::string client_key_encrypted = require_env("PG_CLIENT_KEY_ENCRYPTED");

  // Only these five fields are filled; the plain port and the certificate files are left for a
  // test to set itself.
  db::PgSettings settings() const {
    db::PgSettings s;
    s.host = host;
    s.port = port;
    s.user = user;
    s.password = password;
    s.database = database;
    return s;
  }
};

// The first column of the first row of `sql`, as text.
inline std::string pg_scalar(PGconn* conn, const char* sql) {
  db::PgResultPtr r(PQexec(conn, sql));
  // A query that succeeds with no rows lands here too, giving "error: " with no message after it.
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) < 1)
    return "error: " + std::string(PQresultErrorMessage(r.get()));
  // PQgetvalue gives an empty string for SQL NULL, so the two look alike to callers.
  return PQgetvalue(r.get(), 0, 0);
}

}  // namespace marovent::testing_env
