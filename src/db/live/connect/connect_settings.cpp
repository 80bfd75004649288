/*
 * Maps a saved database configuration to what the drivers need to connect. Missing fields take the
 * defaults of the engine's family, and a tunnel, when given, replaces the address that is dialled.
 */
#include "db/live/connect/connect_settings.hpp"

#include <fmt/format.h>

#include "drivers/tls/tls.hpp"

namespace marovent::db {

std::optional<Engine> engine_of(const std::string& db_type) {
  // The name exactly as saved: another case is not the engine.
  const EngineInfo* engine = find_engine(db_type);
  if (!engine) return std::nullopt;
  switch (engine->family) {
    case EngineFamily::Postgres:
      return Engine::Postgres;
    case EngineFamily::MySql:
      return Engine::MySql;
    case EngineFamily::Sqlite:
      return Engine::Sqlite;
    // Redis is a known family without a live engine here, so it ends like an unknown name.
    case EngineFamily::Redis:
      break;
  }
  return std::nullopt;
}

std::uint16_t family_port(EngineFamily family) {
  // Call only for a family that has a default port; the optional is read without a check.
  return *family_engine(family).default_port;
}

std::string unsupported_engine_text(const std::string& db_type) {
  return fmt::format("Database type '{}' not yet supported for DB viewer", db_type);
}

Result<PgSettings> pg_settings(const DbConfig& c, const std::optional<Dial>& tunnel) {
  const EngineInfo& pg = family_engine(EngineFamily::Postgres);
  auto port = c.port_or(*pg.default_port);
  // A bad saved port fails even when a tunnel would replace it.
  if (!port) return fail(port.error());
  PgSettings s;
  s.host = c.host;
  s.port = *port;
  // `host` keeps the configured name; only the dialled address and the port become the tunnel's.
  if (tunnel) {
    s.dial = tunnel->host;
    s.port = tunnel->port;
  }
  // Defaults replace absent values only; a saved empty string stays empty.
  s.user = c.username.value_or(std::string(pg.default_user));
  s.password = c.password.value_or("");
  s.database = c.database.value_or(std::string(pg.default_database));
  return s;
}

Result<MySqlConnectOptions> mysql_options(const DbConfig& c, const std::optional<Dial>& tunnel) {
  const EngineInfo& my = family_engine(EngineFamily::MySql);
  auto port = c.port_or(*my.default_port);
  if (!port) return fail(port.error());
  MySqlConnectOptions o;
  o.host = tunnel ? tunnel->host : c.host;
  o.port = tunnel ? tunnel->port : *port;
  o.user = c.username.value_or(std::string(my.default_user));
  o.password = c.password.value_or("");
  o.database = c.database.value_or(std::string(my.default_database));
  o.tls = mysql_tls(c.ssl_mode, c.ssl_ca_path);
  // `host` may now be the tunnel's, so the configured name is kept here. It must follow the
  // assignment of `o.tls`, which would overwrite it.
  o.tls.server_name = c.host;
  return o;
}

}  // namespace marovent::db
