/*
 * Puts the demo database in place in two steps: the file is ensured first, then the saved
 * connection that points to it. Regenerating runs the same two steps after closing the live
 * connection and removing the old file.
 */
#include "commands/live/demo.hpp"

#include "demo/demo_db.hpp"
#include "demo/demo_file.hpp"
#include "lib/app_state.hpp"

namespace marovent::commands {

Result<Json> recreate_demo_db(AppState& state, AppHandle& app) {
  auto path = demo::demo_db_path(app);
  if (!path) return fail(path.error());
  if (auto file = demo::ensure_demo_file(*path); !file) return fail(file.error());
  // Last, so that a failed seeding does not add a saved connection.
  if (auto connection = demo::ensure_demo_connection(state.store, *path); !connection)
    return fail(connection.error());
  return "Demo database connection re-created.";
}

Result<Json> regenerate_demo_db(AppState& state, AppHandle& app) {
  auto path = demo::demo_db_path(app);
  if (!path) return fail(path.error());
  // Must come before the removal: an open database can block deletion on Windows, and elsewhere
  // would go on using the deleted file.
  if (auto closed = demo::disconnect_demo_pool(state); !closed) return fail(closed.error());
  if (auto removed = demo::remove_demo_file(*path); !removed) return fail(removed.error());
  if (auto file = demo::ensure_demo_file(*path); !file) return fail(file.error());
  if (auto connection = demo::ensure_demo_connection(state.store, *path); !connection)
    return fail(connection.error());
  return "Demo database regenerated with fresh data.";
}

}  // namespace marovent::commands
