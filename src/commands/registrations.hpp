#pragma once

#include "commands/db_viewer.hpp"
#include "lib/registry.hpp"

namespace marovent::commands {

// Each command family adds its rows to the table here.

}  // namespace marovent::commands
