#include "lib/connection_evicted.hpp"

#include "lib/app_state.hpp"
#include "lib/live_registration.hpp"

namespace marovent {

void on_connection_evicted(AppHandle& app, const std::string& connection_id) {
  if (AppState* state = app.state()) forget_cancel_and_tunnel(*state, connection_id);
}

}  // namespace marovent
