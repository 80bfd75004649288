/*
 * Forgets an evicted connection's cancel handle and tunnel, handing the tunnel back as an opaque
 * pointer whose last release destroys it.
 */
#include "lib/connection_evicted.hpp"

#include "lib/app_state.hpp"
#include "lib/live_registration.hpp"

namespace marovent {

std::shared_ptr<void> on_connection_evicted(AppHandle& app, const std::string& connection_id) {
  AppState* state = app.state();
  if (!state) return nullptr;
  auto tunnel = forget_cancel_and_tunnel(*state, connection_id);
  if (!tunnel) return nullptr;
  return std::make_shared<Tunnel>(std::move(*tunnel));
}

}  // namespace marovent
