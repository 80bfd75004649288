/*
 * Fills a new registry with the program's commands, greet directly and the rest through their
 * families, and returns it by value.
 */
#include "lib/command_table.hpp"

#include "commands/registrations.hpp"
#include "lib/command_builder.hpp"
#include "lib/greet.hpp"

namespace marovent {

Registry build_command_table() {
  Registry registry;
  // A call without the key "name" fails during extraction, before greet runs.
  registry.add(make_command<Inject::None>("greet", Mode::Sync, greet, arg<std::string>("name")));
  // One line per command family; each family registers its own rows.
  commands::add_db_viewer_commands(registry);
  // Registry::add throws std::logic_error on a repeated name, so names must be unique across
  // families.
  commands::register_keychain_commands(registry);
  commands::register_tag_commands(registry);
  commands::register_folder_commands(registry);
  commands::register_connection_commands(registry);
  commands::register_settings_commands(registry);
  commands::register_demo_commands(registry);
  commands::register_import_export_commands(registry);
  commands::register_test_connection(registry);
  commands::register_schema_commands(registry);
  commands::register_table_data_commands(registry);
  return registry;
}

}  // namespace marovent
