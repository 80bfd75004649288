/*
 * Registers execute_change as an asynchronous command that is given the app state, a connection id
 * and the change to apply.
 */
#include "commands/registrations.hpp"
#include "commands/table_data/change_execution.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_change_commands(Registry& registry) {
  registry.add(make_command<Inject::State>("execute_change", Mode::Async, execute_change,
                                           arg<std::string>("connectionId"),
                                           arg<Change>("change")));
}

}  // namespace marovent::commands
