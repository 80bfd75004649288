#pragma once

#include "drivers/sqlite/connection.hpp"
#include "models/change.hpp"
#include "util/result.hpp"

namespace marovent::db {

// All rows or none, into "main" whatever the change's schema, inside or outside a transaction
// the user opened; a failure names the first failing row as "row {n}: {SQLite's text}".
Result<void> sqlite_bulk_insert(SqliteConnection& db, const BulkInsertChange& c);

}  // namespace marovent::db
