/*
 * Registers the maintenance command for asynchronous running; the four argument entries follow the
 * order of the handler's parameters after the injected state.
 */
#include "commands/registrations.hpp"
#include "commands/maintenance/maintenance.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_maintenance_commands(Registry& registry) {
  registry.add(make_command<Inject::State>(
      "run_maintenance", Mode::Async, run_maintenance, arg<std::string>("connectionId"),
      arg<std::string>("schema"), arg<std::string>("table"), arg<std::string>("action")));
}

}  // namespace marovent::commands
