#include "commands/registrations.hpp"
#include "commands/objects/objects_commands.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_objects_commands(Registry& registry) {
  const auto id = arg<std::string>("connectionId");
  registry.add(make_command<Inject::State>("build_object_ddl", Mode::Async, build_object_ddl, id,
                                           arg<std::string>("kind"), arg<Json>("params")));
}

}  // namespace marovent::commands
