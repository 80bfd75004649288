/*
 * Adds the file export command to the registry. The arg entries must keep the order of the
 * handler's parameters after the state and application handle; only runId is optional.
 */
#include "commands/registrations.hpp"
#include "commands/query_export/export_query.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_query_export_commands(Registry& registry) {
  // The application handle carries the progress events.
  registry.add(make_command<Inject::StateHandle>(
      "export_query_to_file", Mode::Async, export_query_to_file, arg<std::string>("connectionId"),
      arg<std::string>("sql"), arg<std::string>("format"), arg<std::string>("path"),
      arg<std::optional<std::string>>("runId")));
}

}  // namespace marovent::commands
