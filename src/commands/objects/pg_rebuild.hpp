#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// The reorder rebuild of schema.table on a session the caller holds: the new columns must be
// the live ones in another order, the table must pass the readiness probes, and the script then
// restores what the catalog says the table carries.
Result<std::string> pg_rebuild_script(PGconn* conn, const std::string& schema,
                                      const std::string& table, const Json& new_columns);

// The readiness probes' reasons, in their fixed order.
Result<std::vector<std::string>> pg_rebuild_obstacles(PGconn* conn, const std::string& schema,
                                                      const std::string& table);

}  // namespace marovent::commands
