#pragma once

#include <string_view>

namespace marovent::db {

// The condition on sqlite_master's `name` that leaves out the objects SQLite keeps for itself:
// their names start with "sqlite_" in any letter case. LIKE's underscore alone would match any
// character, so it is escaped, and user tables such as sqlitedata or SQLite2 stay listed.
inline constexpr std::string_view kSqliteUserObjects = "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";

}  // namespace marovent::db
