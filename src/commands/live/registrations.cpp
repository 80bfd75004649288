#include "commands/registrations.hpp"
#include "commands/live/connection.hpp"
#include "commands/live/demo.hpp"
#include "commands/live/test_connection.hpp"
#include "lib/app_state.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_live_commands(Registry& registry) {
  // Opening, closing and checking a live connection.
  registry.add(make_command<Inject::State>("refresh_connection", Mode::Async, refresh_connection,
                                           arg<std::string>("connectionId")));
  registry.add(make_command<Inject::State>("db_disconnect", Mode::Async, db_disconnect,
                                           arg<std::string>("connectionId")));
  registry.add(make_command<Inject::State>("db_connect", Mode::Async, db_connect,
                                           arg<std::string>("connectionId"),
                                           arg<DbConfig>("config")));
  // The demo database.
  registry.add(
      make_command<Inject::StateHandle>("regenerate_demo_db", Mode::Async, regenerate_demo_db));
  // On the executor, as the keychain commands: the window keeps painting while it runs.
  registry.add(
      make_command<Inject::StateHandle>("recreate_demo_db", Mode::Async, recreate_demo_db));
  // Trying a connection before it is saved.
  registry.add(make_command<Inject::State>(
      "test_connection", Mode::Async,
      [](AppState& state, DbConfig config) -> Result<Json> {
        return test_connection(state, config).to_json();
      },
      arg<DbConfig>("config")));
}

}  // namespace marovent::commands
