/*
 * Registers get_schema_graph as an asynchronous command that is given the app state, a connection
 * id and an optional schema name.
 */
#include "commands/registrations.hpp"
#include "commands/schema_graph/schema_graph.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_schema_graph_commands(Registry& registry) {
  registry.add(make_command<Inject::State>("get_schema_graph", Mode::Async, get_schema_graph,
                                           arg<std::string>("connectionId"),
                                           arg<std::optional<std::string>>("schema")));
}

}  // namespace marovent::commands
