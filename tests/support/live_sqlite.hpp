#pragma once

#include <memory>
#include <stdexcept>

#include "db/live/db_handle.hpp"
#include "drivers/sqlite/connection.hpp"

namespace marovent::test_support {

// A real live connection to a private in-memory database.
inline std::shared_ptr<db::SqliteLive> live_sqlite() {
  auto connection = db::SqliteConnection::open(":memory:", db::sqlite_read_write_create_flags());
  if (!connection) throw std::runtime_error(connection.error());
  return std::make_shared<db::SqliteLive>(std::move(*connection));
}

}  // namespace marovent::test_support
