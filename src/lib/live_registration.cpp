#include "lib/live_registration.hpp"

#include <memory>

#include "lib/app_state.hpp"
#include "lib/connection_evicted.hpp"

namespace marovent {

void register_live(AppState& state, const std::string& connection_id, db::DbHandle handle,
                   CancelHandle cancel, std::optional<Tunnel> tunnel) {
  // Declared before the lock, so that what the registration let go of closes after its release.
  db::ToClose to_close;
  std::optional<Tunnel> replaced_tunnel;
  auto pools = state.pools.lock();
  if (tunnel) {
    // `pools` before `ssh`. A poisoned manager drops the tunnel; the connection then fails on
    // its next use.
    if (auto tunnels = state.ssh.lock())
      replaced_tunnel = (*tunnels)->insert_tunnel(connection_id, std::move(*tunnel));
  }
  // `ssh` is released above: it and the registry's lock are never held together.
  state.cancel.set(connection_id, std::move(cancel));
  to_close = pools->register_connection(connection_id, std::move(handle));
}

void forget_live(AppState& state, const std::string& connection_id) {
  // The connection closes once a command still running on it lets go of its copy.
  db::ToClose to_close;
  std::optional<Tunnel> tunnel;
  auto pools = state.pools.lock();
  to_close = pools->remove(connection_id);
  tunnel = forget_cancel_and_tunnel(state, connection_id);
}

std::optional<Tunnel> forget_cancel_and_tunnel(AppState& state, const std::string& connection_id) {
  std::optional<Tunnel> tunnel;
  // A poisoned tunnel manager is left alone; the cancel handle is forgotten all the same.
  if (auto tunnels = state.ssh.lock()) tunnel = (*tunnels)->take_tunnel(connection_id);
  state.cancel.remove(connection_id);
  return tunnel;
}

std::shared_ptr<void> on_connection_evicted(AppHandle& app, const std::string& connection_id) {
  AppState* state = app.state();
  if (!state) return nullptr;
  auto tunnel = forget_cancel_and_tunnel(*state, connection_id);
  if (!tunnel) return nullptr;
  return std::make_shared<Tunnel>(std::move(*tunnel));
}

}  // namespace marovent
