#pragma once

#include <string>
#include <vector>

#include "drivers/sqlite/connection.hpp"
#include "models/object_params/sqlite_column.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The columns of table `table` (plain name) in their order, generated ones among them, with
// their key, AUTOINCREMENT, single-column uniqueness and generated flags; a virtual table's
// hidden columns are left out. A table that does not exist has none. Only reads; the caller
// holds the connection for the whole call.
Result<std::vector<SqliteColumn>> sqlite_live_columns(SqliteConnection& db,
                                                      const std::string& table);

}  // namespace marovent::db
