#include "lib/connection_evicted.hpp"

#include "lib/app_state.hpp"

namespace marovent {

void on_connection_evicted(AppHandle& app, const std::string& connection_id) {
  AppState* state = app.state();
  if (!state) return;
  // A poisoned tunnel manager is left alone; the cancel handle is forgotten all the same.
  if (auto ssh = state->ssh.lock()) {
    (*ssh)->close_tunnel(connection_id);
  }
  // `ssh` is released above: it and the registry's lock are never held together.
  state->cancel.remove(connection_id);
}

}  // namespace marovent
