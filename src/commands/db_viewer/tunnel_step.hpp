#pragma once

#include <optional>
#include <string>

#include "db/connect/settings.hpp"
#include "models/db_config.hpp"

namespace marovent {

class AppState;

namespace commands {

// Opens the SSH tunnel a connection asks for and registers it under `connection_id`; nothing
// when `ssh` is absent. The error is the backend's text through the database-command rule.
Result<std::optional<db::Dial>> open_tunnel(AppState& state, const std::string& connection_id,
                                            const std::optional<SshConfig>& ssh,
                                            const std::string& db_host, std::uint16_t db_port);

// After a failed login: the tunnel opened for it is closed again.
void close_tunnel_after_failure(AppState& state, const std::string& connection_id);

}  // namespace commands
}  // namespace marovent
