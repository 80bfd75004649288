#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;
class AppHandle;

namespace commands {

// The statement that creates one table: SQLite's stored text, MySQL's SHOW CREATE TABLE, or
// PostgreSQL's from the vendor's dump tool. Takes the pool lock itself for the lookup.
Result<Json> get_table_ddl(AppState& state, AppHandle& app, const std::string& connection_id,
                           const std::string& schema, const std::string& table);

// The dump without the "\restrict {key}" and "\unrestrict {key}" lines that wrap it: they are
// meta-commands of the dump tool's own client, which no server and no editor here runs.
std::string without_restrict_lines(std::string_view dump);

}  // namespace commands
}  // namespace marovent
