#pragma once

#include <string>

#include "util/result.hpp"

namespace marovent::db {

// The statements of the schema commands. Each name is checked by validate_object_name (the
// first failure is the error) and then quoted, never trimmed or folded, so the schema keeps
// its letter case and any surrounding spaces.

// "CREATE SCHEMA {name}"
Result<std::string> create_schema_sql(const std::string& name);
// "ALTER SCHEMA {old} RENAME TO {new}"; the old name is checked first.
Result<std::string> rename_schema_sql(const std::string& old_name, const std::string& new_name);
// "DROP SCHEMA {name}", then " CASCADE" when asked.
Result<std::string> drop_schema_sql(const std::string& name, bool cascade);

}  // namespace marovent::db
