#pragma once

#include <optional>
#include <string>

#include "drivers/mysql/conn.hpp"
#include "drivers/pg/connect.hpp"
#include "models/db_config.hpp"
#include "models/engines.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The engine family a live connection opens, by exact, case-sensitive db_type.
enum class Engine { Sqlite, Postgres, MySql };
std::optional<Engine> engine_of(const std::string& db_type);

// The port a family's servers listen on unless told otherwise.
std::uint16_t family_port(EngineFamily family);

// "Database type '{}' not yet supported for DB viewer"
std::string unsupported_engine_text(const std::string& db_type);

// Where a connection dials when a tunnel carries it: 127.0.0.1 and the tunnel's port.
struct Dial {
  std::string host;
  std::uint16_t port;
};

// PostgreSQL settings with the family's defaults (port 5432, user "postgres", database
// "postgres") and an empty password. A given field is used as it is, even when empty. Fails on a
// port outside 1..65535.
Result<PgSettings> pg_settings(const DbConfig& config, const std::optional<Dial>& tunnel);

// MySQL/MariaDB options with the family's defaults (port 3306, user "root", database "mysql")
// and an empty password; TLS from ssl_mode and ssl_ca_path. Fails on a port outside 1..65535.
Result<MySqlConnectOptions> mysql_options(const DbConfig& config,
                                          const std::optional<Dial>& tunnel);

}  // namespace marovent::db
