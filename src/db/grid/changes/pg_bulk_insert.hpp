#pragma once

#include <libpq-fe.h>

#include "models/change.hpp"
#include "util/result.hpp"

namespace marovent::db {

// All rows or none, inside or outside a transaction the user opened; a failure names the first
// failing row as "row {n}: {the server's text for that row}".
Result<void> pg_bulk_insert(PGconn* conn, const BulkInsertChange& c);

}  // namespace marovent::db
