#include "commands/live/connection.hpp"
#include "lib/live_registration.hpp"

namespace marovent::commands {

Result<Json> db_disconnect(AppState& state, const std::string& connection_id) {
  // The tunnel goes with its connection rather than listening on loopback until exit.
  forget_live(state, connection_id);
  return Json();
}

}  // namespace marovent::commands
