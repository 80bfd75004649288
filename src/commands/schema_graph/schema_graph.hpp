#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/schema/graph/sqlite_graph.hpp"
#include "models/schema_graph.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// The tables of one schema with their columns and the foreign keys that start in them. The
// schema defaults to "public". With `after` and `limit`, one page of them (GraphPage); a limit
// under 1 is refused.
Result<Json> get_schema_graph(AppState& state, const std::string& connection_id,
                              const std::optional<std::string>& schema,
                              const std::optional<std::string>& after = std::nullopt,
                              std::optional<std::int64_t> limit = std::nullopt);

// Refuses an empty name and one holding ";", "--", "/*", a quote, a double quote or a backslash.
// The name is only ever bound or compared, never put into SQL; the check keeps names that look
// like an attempt at injection away from the server altogether.
Result<void> validate_schema_name(std::string_view name);

}  // namespace commands
}  // namespace marovent
