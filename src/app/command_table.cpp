#include "app/command_table.hpp"

#include "commands/registrations.hpp"

namespace marovent {

Registry build_command_table() {
  Registry registry;
  // One line per command folder; each registers its own rows.
  commands::register_greet_commands(registry);
  commands::register_catalog_commands(registry);
  commands::register_live_commands(registry);
  commands::register_schema_commands(registry);
  return registry;
}

}  // namespace marovent
