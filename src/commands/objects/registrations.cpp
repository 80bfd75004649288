#include "commands/registrations.hpp"
#include "commands/objects/objects_commands.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_objects_commands(Registry& registry) {
  const auto id = arg<std::string>("connectionId");
  registry.add(make_command<Inject::State>("build_object_ddl", Mode::Async, build_object_ddl, id,
                                           arg<std::string>("kind"), arg<Json>("params")));
  const auto schema = arg<std::string>("schema");
  const auto table = arg<std::string>("table");
  registry.add(make_command<Inject::State>("build_rebuild_script", Mode::Async,
                                           build_rebuild_script, id, schema, table,
                                           arg<Json>("newColumns")));
  registry.add(make_command<Inject::State>("get_table_rebuild_readiness", Mode::Async,
                                           get_table_rebuild_readiness, id, schema, table));
}

}  // namespace marovent::commands
