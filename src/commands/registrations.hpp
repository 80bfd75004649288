#pragma once

#include "commands/db_viewer.hpp"
#include "lib/registry.hpp"

namespace marovent::commands {

// Each command family adds its rows to the table here.
void register_keychain_commands(Registry& registry);
void register_tag_commands(Registry& registry);
void register_folder_commands(Registry& registry);
void register_connection_commands(Registry& registry);
void register_settings_commands(Registry& registry);
void register_demo_commands(Registry& registry);
void register_import_export_commands(Registry& registry);
void register_test_connection(Registry& registry);
void register_schema_commands(Registry& registry);
void register_table_data_commands(Registry& registry);

}  // namespace marovent::commands
