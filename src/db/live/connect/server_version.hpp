#pragma once

#include <libpq-fe.h>
#include <mysql.h>

#include <optional>
#include <string>

#include "drivers/sqlite/connection.hpp"

namespace marovent::db {

// The version a server reports about itself, as a connection test shows it; nothing when it
// cannot be read (the login itself has succeeded, which is what the test is about).
std::optional<std::string> pg_server_version(PGconn* conn);
std::optional<std::string> mysql_server_version(MYSQL* session);
std::optional<std::string> sqlite_library_version(SqliteConnection& connection);

}  // namespace marovent::db
