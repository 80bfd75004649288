#pragma once

#include <cstdint>

#include "drivers/sqlite/connection.hpp"
#include "util/result.hpp"

namespace marovent {

// The schema version this build migrates catalogs to.
inline constexpr std::int64_t kCatalogVersion = 8;

// Brings a freshly opened catalog of any older version up to the current one. Each step runs in
// one transaction together with the row that records it, so a failure or a crash leaves the
// catalog at the previous version, never between two. The error is SQLite's message.
Result<void> run_migrations(db::SqliteConnection& db);

}  // namespace marovent
