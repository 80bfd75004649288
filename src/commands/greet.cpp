/*
 * Registers one command that puts the given name into a fixed sentence; it uses neither state nor
 * handle, hence Inject::None.
 */
#include <fmt/format.h>

#include "commands/registrations.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {
namespace {

Result<Json> greet(const std::string& name) {
  return Json(fmt::format("Hello, {}! You've been greeted from Marovent.", name));
}

}  // namespace

void register_greet_commands(Registry& registry) {
  registry.add(make_command<Inject::None>("greet", Mode::Sync, greet, arg<std::string>("name")));
}

}  // namespace marovent::commands
