#pragma once

#include <string>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// The statements of one object request on a live connection, as a list of texts: PostgreSQL
// builds them from `params` as the record of `kind`; SQLite manages tables only, reading the
// live table under its connection's lock; MySQL and MariaDB are refused. Nothing is run: on
// PostgreSQL the session is locked only for the one call that encodes a role password.
Result<Json> build_object_ddl(AppState& state, const std::string& connection_id,
                              const std::string& kind, const Json& params);

// The script that rebuilds a table with its columns in the order of `new_columns`, as one
// text of statements joined by ";\n": PostgreSQL checks that only the order changed and
// restores what the table carries from the catalog; SQLite writes its rebuild (`schema` is not
// used). MySQL and MariaDB are refused.
Result<Json> build_rebuild_script(AppState& state, const std::string& connection_id,
                                  const std::string& schema, const std::string& table,
                                  const Json& new_columns);

// {ok, reasons}: what keeps the table from being rebuilt, in a fixed order.
Result<Json> get_table_rebuild_readiness(AppState& state, const std::string& connection_id,
                                         const std::string& schema, const std::string& table);

}  // namespace commands
}  // namespace marovent
