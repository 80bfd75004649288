#pragma once

#include "lib/app_handle.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// Whether the dump and restore tools can be started, where they come from and the version
// they print. Never fail; each probe is killed after a few seconds.
Result<Json> detect_pg_tools(AppHandle& app);
Result<Json> detect_mysql_tools(AppHandle& app);

}  // namespace marovent::commands
