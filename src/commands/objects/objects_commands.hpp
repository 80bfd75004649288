#pragma once

#include <string>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// The statements of one object request on a live connection, as a list of texts: PostgreSQL
// builds them from `params` as the record of `kind`; MySQL and MariaDB are refused. Nothing is
// run, so no connection lock is taken, apart from the one call that encodes a role password.
Result<Json> build_object_ddl(AppState& state, const std::string& connection_id,
                              const std::string& kind, const Json& params);

}  // namespace commands
}  // namespace marovent
