#pragma once

#include <string>

#include "models/db_config.hpp"

namespace marovent {

class AppState;

namespace commands {

// Opens a live connection and registers it (with its cancel handle, and its tunnel when there is
// one) under `connection_id`, replacing one already there. Replies null.
Result<Json> db_connect(AppState& state, const std::string& connection_id, const DbConfig& config);
// Closes the live connection and forgets its cancel handle and tunnel. Replies null, also
// when nothing was open.
Result<Json> db_disconnect(AppState& state, const std::string& connection_id);
// Runs "SELECT 1" on the live connection. Replies null.
Result<Json> refresh_connection(AppState& state, const std::string& connection_id);

}  // namespace commands
}  // namespace marovent
