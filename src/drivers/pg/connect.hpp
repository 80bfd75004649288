#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drivers/pg/error.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/tls/tls.hpp"
#include "util/result.hpp"

namespace marovent::db {

// What a PostgreSQL connection is opened with.
struct PgSettings {
  std::string host;                 // as configured: dialled, and the name TLS checks
  std::optional<std::string> dial;  // the address dialled instead (a tunnel's 127.0.0.1)
  std::uint16_t port = 5432;
  std::string user;
  std::string password;
  std::string database;
  int connect_timeout_seconds = 10;  // for each address tried
};

// Connection options of the client library as keyword and value.
using PgOptions = std::vector<std::pair<std::string, std::string>>;

// The options that decide TLS and every file the client library would otherwise look for by
// itself (password file, ~/.postgresql certificates and revocation lists): the session's TLS
// decision and files, or TLS off when `tls` is null.
PgOptions pg_security_options(const TlsConfig* tls);

// The same options as the client library's environment variables ("sslmode" → PGSSLMODE), for
// a vendor tool that connects on its own.
PgOptions pg_environment_of(const PgOptions& options);

// Connects (TLS mandatory whenever `tls` is given) and starts watching the session. The
// connect time-out applies to each address of the host; an address that does not answer in
// time ends the attempt. The error's texts have not yet passed any error-text rule.
std::expected<std::shared_ptr<PgLive>, PgConnectError> connect_pg_with(
    const PgSettings& settings, std::shared_ptr<const TlsConfig> tls,
    PgFailureLine failure_line = PgFailureLine::Print);

// Runs "SELECT 1", which must return exactly one row; the error is the driver's short text.
Result<void> pg_select_one(PGconn* conn);

}  // namespace marovent::db
