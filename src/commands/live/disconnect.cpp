#include "commands/live/connection.hpp"
#include "commands/live/tunnel_step.hpp"
#include "lib/app_state.hpp"

namespace marovent::commands {

Result<Json> db_disconnect(AppState& state, const std::string& connection_id) {
  // The connection closes once a command still running on it lets go of its copy.
  {
    auto pools = state.pools.lock();
    pools->remove(connection_id);
    state.cancel.remove(connection_id);
  }
  // The tunnel goes with its connection rather than listening on loopback until exit.
  close_connection_tunnel(state, connection_id);
  return Json();
}

}  // namespace marovent::commands
