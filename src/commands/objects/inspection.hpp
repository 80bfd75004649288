#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;
class AppHandle;

namespace commands {

// The inspection commands of PostgreSQL objects. Each refuses other engines with its own text
// (search finds nothing there instead); a failed statement reads as the server reports it.

// The statement that re-creates one object of a schema; "table" and "TABLE" are served for
// every engine by get_table_ddl. Overloaded routines are told apart by their input types,
// triggers and constraints by their table.
Result<Json> get_object_ddl(AppState& state, AppHandle& app, const std::string& connection_id,
                            const std::string& schema, const std::string& object_type,
                            const std::string& name,
                            const std::optional<std::vector<std::string>>& argument_types,
                            const std::optional<std::string>& table);

// What depends on one object, or for the kind "schema" the relations the schema holds.
Result<Json> get_object_dependencies(AppState& state, const std::string& connection_id,
                                     const std::string& schema, const std::string& object_type,
                                     const std::string& name,
                                     const std::optional<std::vector<std::string>>& argument_types,
                                     const std::optional<std::string>& table);

// The first 100 objects of a schema whose names hold `query`, ignoring case.
Result<Json> search_objects(AppState& state, const std::string& connection_id,
                            const std::string& schema, const std::string& query);

Result<Json> get_roles(AppState& state, const std::string& connection_id);
Result<Json> get_role_privileges(AppState& state, const std::string& connection_id,
                                 const std::string& role);

Result<Json> get_tablespaces(AppState& state, const std::string& connection_id);
Result<Json> get_available_extensions(AppState& state, const std::string& connection_id);

// Each runs its one statement at once; the names are checked before the connection is looked
// up, and used exactly as given (quoted, never trimmed or folded).
Result<Json> create_schema(AppState& state, const std::string& connection_id,
                           const std::string& name);
Result<Json> rename_schema(AppState& state, const std::string& connection_id,
                           const std::string& old_name, const std::string& new_name);
Result<Json> drop_schema(AppState& state, const std::string& connection_id, const std::string& name,
                         bool cascade);

}  // namespace commands
}  // namespace marovent
