/*
 * Fills one Registry by passing it by reference through the register function of one command
 * folder after another, then returns it by value. A folder whose function is not called here adds
 * no rows to the table, so a new folder needs its own call.
 */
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
  commands::register_schema_graph_commands(registry);
  commands::register_table_data_commands(registry);
  commands::register_change_commands(registry);
  commands::register_query_commands(registry);
  commands::register_query_export_commands(registry);
  commands::register_objects_commands(registry);
  commands::register_jobs_commands(registry);
  commands::register_maintenance_commands(registry);
  commands::register_schema_diff_commands(registry);
  return registry;
}

}  // namespace marovent
