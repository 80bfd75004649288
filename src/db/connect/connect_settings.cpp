/*
 * Maps a database type to its engine and builds the driver settings from a stored configuration,
 * with defaults for absent fields. With a tunnel the connection goes to the tunnel's address and
 * port. The configured host is still kept, as the name of the server.
 */
#include "db/connect/connect_settings.hpp"

#include <fmt/format.h>

#include "db/tls.hpp"

namespace marovent::db {

std::optional<Engine> engine_of(const std::string& db_type) {
  if (db_type == "postgresql") return Engine::Postgres;
  if (db_type == "mysql" || db_type == "mariadb") return Engine::MySql;
  if (db_type == "sqlite") return Engine::Sqlite;
  return std::nullopt;
}

std::string unsupported_engine_text(const std::string& db_type) {
  return fmt::format("Database type '{}' not yet supported for DB viewer", db_type);
}

Result<PgSettings> pg_settings(const DbConfig& c, const std::optional<Dial>& tunnel) {
  auto port = c.port_or(5432);
  // The configured port is checked even when a tunnel replaces it below, so a bad one fails either
  // way.
  if (!port) return fail(port.error());
  PgSettings s;
  s.host = c.host;
  s.port = *port;
  if (tunnel) {
    s.dial = tunnel->host;
    s.port = tunnel->port;
  }
  s.user = c.username.value_or("postgres");
  s.password = c.password.value_or("");
  s.database = c.database.value_or("postgres");
  return s;
}

Result<MySqlConnectOptions> mysql_options(const DbConfig& c, const std::optional<Dial>& tunnel) {
  auto port = c.port_or(3306);
  if (!port) return fail(port.error());
  MySqlConnectOptions o;
  o.host = tunnel ? tunnel->host : c.host;
  o.port = tunnel ? tunnel->port : *port;
  o.user = c.username.value_or("root");
  o.password = c.password.value_or("");
  o.database = c.database.value_or("mysql");
  o.tls = mysql_tls(c.ssl_mode, c.ssl_ca_path);
  // o.host may be the tunnel's address, so the TLS name is taken from the configuration.
  o.tls.server_name = c.host;
  return o;
}

}  // namespace marovent::db
