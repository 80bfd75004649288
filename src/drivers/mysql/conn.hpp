#pragma once

#include <mysql.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/tls/tls.hpp"
#include "util/result.hpp"

namespace marovent::db {

struct MySqlClose {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
using MySqlPtr = std::unique_ptr<MYSQL, MySqlClose>;

// What a MySQL/MariaDB session is opened with; also kept in the cancel data.
struct MySqlConnectOptions {
  std::string host;  // dialled (a tunnel's 127.0.0.1 when there is one)
  std::uint16_t port = 3306;
  std::string user;
  std::string password;
  std::string database;
  MySqlTls tls;
};

// The client library's error of a session: "ERROR {code} ({sqlstate}): {message}".
std::string mysql_error_text(MYSQL* m);

// Opens one session over TCP (also for "localhost", which the library would otherwise take for
// its local socket), with the TLS mode and CA file, in at most `timeout`. The error is the
// library's text, not yet passed through any error-text rule.
Result<MySqlPtr> open_mysql_session(const MySqlConnectOptions& options,
                                    std::chrono::milliseconds timeout);

// Runs "SELECT 1" and reads the single integer of the single row.
Result<void> mysql_select_one(MYSQL* m);

}  // namespace marovent::db
