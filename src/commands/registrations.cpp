/*
 * Registers greet as a synchronous command that takes a name and has no state injected.
 */
#include "commands/registrations.hpp"

#include "lib/command_builder.hpp"
#include "lib/greet.hpp"

namespace marovent::commands {

void register_greet_commands(Registry& registry) {
  registry.add(make_command<Inject::None>("greet", Mode::Sync, greet, arg<std::string>("name")));
}

}  // namespace marovent::commands
