#include "commands/live/demo.hpp"

#include "demo/demo_db.hpp"
#include "lib/app_state.hpp"

namespace marovent::commands {

Result<Json> recreate_demo_db(AppState& state, AppHandle& app) {
  if (auto ensured = demo::ensure_demo_db(app, state.store); !ensured) return fail(ensured.error());
  return "Demo database connection re-created.";
}

Result<Json> regenerate_demo_db(AppState& state, AppHandle& app) {
  if (auto regenerated = demo::regenerate_demo(state, app); !regenerated)
    return fail(regenerated.error());
  return "Demo database regenerated with fresh data.";
}

}  // namespace marovent::commands
