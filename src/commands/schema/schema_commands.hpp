#pragma once

#include <optional>
#include <string>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// The explorer's pickers and table list for an open connection.
Result<Json> get_databases(AppState& state, const std::string& connection_id);
Result<Json> get_schemas(AppState& state, const std::string& connection_id);
Result<Json> get_tables(AppState& state, const std::string& connection_id,
                        const std::optional<std::string>& schema);

// A PostgreSQL table's columns.
Result<Json> get_table_columns(AppState& state, const std::string& connection_id,
                               const std::string& schema, const std::string& table);

// Whether the database has TimescaleDB, and the hypertables of one schema.
Result<Json> get_hypertables(AppState& state, const std::string& connection_id,
                             const std::optional<std::string>& schema);

}  // namespace commands
}  // namespace marovent
