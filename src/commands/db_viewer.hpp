#pragma once

#include "lib/registry.hpp"

namespace marovent::commands {

// The db_viewer family: live connections and what is browsed on them. Each concern is a file
// under commands/db_viewer/ and adds its rows here.
void add_db_viewer_commands(Registry& registry);

}  // namespace marovent::commands
