#pragma once

#include "lib/registry.hpp"

namespace marovent::commands {

// Each command family adds its rows to the table: from its folder's registrations.cpp or, in a
// folder of few commands, from the file that defines them.
void register_greet_commands(Registry& registry);
void register_catalog_commands(Registry& registry);
void register_live_commands(Registry& registry);
void register_schema_commands(Registry& registry);
void register_schema_graph_commands(Registry& registry);
void register_table_data_commands(Registry& registry);
void register_change_commands(Registry& registry);
void register_query_commands(Registry& registry);
void register_query_export_commands(Registry& registry);
void register_objects_commands(Registry& registry);
void register_jobs_commands(Registry& registry);
void register_maintenance_commands(Registry& registry);
void register_schema_diff_commands(Registry& registry);

}  // namespace marovent::commands
