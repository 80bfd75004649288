/*
 * Registers compare_schemas as an asynchronous command that is given the app state.
 */
#include "commands/registrations.hpp"
#include "commands/schema_diff/compare_schemas.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_schema_diff_commands(Registry& registry) {
  // All four arguments are strings, so swapping the source and target pairs would still compile.
  registry.add(make_command<Inject::State>(
      "compare_schemas", Mode::Async, compare_schemas, arg<std::string>("sourceConnectionId"),
      arg<std::string>("sourceSchema"), arg<std::string>("targetConnectionId"),
      arg<std::string>("targetSchema")));
}

}  // namespace marovent::commands
