#pragma once

#include <cstdint>

#include "drivers/sqlite/connection.hpp"
#include "util/result.hpp"

namespace marovent::catalog {

// Where the catalog stands: the rows its own connection has changed, and SQLite's count of the
// commits made by any other connection. Two equal stamps mean nothing was written in between.
struct CatalogStamp {
  std::int64_t own_changes = 0;
  std::int64_t data_version = 0;
  bool operator==(const CatalogStamp&) const = default;
};

Result<CatalogStamp> catalog_stamp(db::SqliteConnection& db);

}  // namespace marovent::catalog
