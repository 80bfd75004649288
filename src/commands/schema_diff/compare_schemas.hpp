#pragma once

#include <string>
#include <string_view>

#include "lib/registry.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// Compares a schema of the source connection (the wanted state) with one of the target
// connection, both already open, and replies with the difference report.
Result<JsonText> compare_schemas(AppState& state, const std::string& source_connection_id,
                                 const std::string& source_schema,
                                 const std::string& target_connection_id,
                                 const std::string& target_schema);

// "mariadb" compares as "mysql"; every other engine type is its own family.
std::string engine_family(std::string_view db_type);
// The saved connection's engine type, under the store lock, or "connection {} not found".
Result<std::string> connection_db_type(AppState& state, const std::string& connection_id);
// "Schema diff requires the same engine family — source is {}, target is {}"
Result<void> validate_same_family(std::string_view source_type, std::string_view target_type);

}  // namespace commands
}  // namespace marovent
