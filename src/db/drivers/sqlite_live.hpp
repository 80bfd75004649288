#pragma once

#include <mutex>

#include "db/drivers/sqlite_connection.hpp"

namespace marovent::db {

// A user's SQLite database opened as a live connection. Its own lock is held while a command
// runs statements on it, so the pool lock is needed only to find it.
struct SqliteLive {
  explicit SqliteLive(SqliteConnection connection) : connection(std::move(connection)) {}

  std::mutex mutex;
  SqliteConnection connection;
};

}  // namespace marovent::db
