/*
 * Puts the live-connection commands in the registry, through a helper that the family's entry
 * point calls. Its rows are Async and take a connectionId; db_connect alone also takes a config,
 * which comes second as in its argument list.
 */
#include "commands/db_viewer.hpp"
#include "commands/db_viewer/connection.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void add_connection_commands(Registry& registry) {
  registry.add(make_command<Inject::State>("refresh_connection", Mode::Async, refresh_connection,
                                           arg<std::string>("connectionId")));
  registry.add(make_command<Inject::State>("db_disconnect", Mode::Async, db_disconnect,
                                           arg<std::string>("connectionId")));
  registry.add(make_command<Inject::State>("db_connect", Mode::Async, db_connect,
                                           arg<std::string>("connectionId"),
                                           arg<DbConfig>("config")));
}

void add_db_viewer_commands(Registry& registry) {
  add_connection_commands(registry);
}

}  // namespace marovent::commands
