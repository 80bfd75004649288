/*
 * Copies a connection's handle out of the pool so that callers can use it after the pool lock is
 * released.
 */
#include "commands/live/live_frame.hpp"

#include "lib/app_state.hpp"

namespace marovent::commands {

Result<db::DbHandle> find_live(AppState& state, const std::string& connection_id) {
  std::optional<db::DbHandle> handle;
  {
    auto pools = state.pools.lock();
    handle = pools->get(connection_id);
  }
  if (!handle) return fail(kConnectionNotFound);
  return std::move(*handle);
}

}  // namespace marovent::commands
