#pragma once

#include "lib/registry.hpp"

namespace marovent {

// Every command of the program, as the bridge serves them.
Registry build_command_table();

}  // namespace marovent
