#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// The statement keyword of a maintenance action: "vacuum", "analyze" or "reindex", exactly.
std::optional<std::string_view> maintenance_keyword(std::string_view action);

// The keyword and the table quoted: VACUUM "s"."t".
std::string maintenance_statement(std::string_view keyword, std::string_view schema,
                                  std::string_view table);

// Runs VACUUM, ANALYZE or REINDEX TABLE on one PostgreSQL table at once, and replies how long
// the statement took in whole milliseconds, with "{keyword} completed on {schema}.{table}".
Result<Json> run_maintenance(AppState& state, const std::string& connection_id,
                             const std::string& schema, const std::string& table,
                             const std::string& action);

}  // namespace commands
}  // namespace marovent
