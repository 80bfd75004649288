/*
 * Two commands that hand their work to the demo module and reply with a fixed sentence, or with
 * that module's error. Both take the application handle besides the state, hence StateHandle;
 * regenerating is registered Async and re-creating Sync.
 */
#include "commands/demo.hpp"

#include "demo/demo_db.hpp"
#include "lib/app_state.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

Result<Json> recreate_demo_db(AppState& state, AppHandle& app) {
  // This passes the lockable store itself, with no lock taken here beforehand.
  if (auto ensured = demo::ensure_demo_db(app, state.store); !ensured) return fail(ensured.error());
  return "Demo database connection re-created.";
}

Result<Json> regenerate_demo_db(AppState& state, AppHandle& app) {
  if (auto regenerated = demo::regenerate_demo(state, app); !regenerated)
    return fail(regenerated.error());
  return "Demo database regenerated with fresh data.";
}

void register_demo_commands(Registry& registry) {
  registry.add(
      make_command<Inject::StateHandle>("regenerate_demo_db", Mode::Async, regenerate_demo_db));
  registry.add(make_command<Inject::StateHandle>("recreate_demo_db", Mode::Sync, recreate_demo_db));
}

}  // namespace marovent::commands
