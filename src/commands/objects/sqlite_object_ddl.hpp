#pragma once

#include <string>

#include "drivers/sqlite/connection.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// The statements of one table request on a SQLite connection, which the caller holds: {name,
// action {op "create" | "edit" | "rebuild", columns, foreign_keys}}. Only tables are managed.
Result<Json> sqlite_object_ddl(db::SqliteConnection& db, const std::string& kind,
                               const Json& params);

}  // namespace marovent::commands
