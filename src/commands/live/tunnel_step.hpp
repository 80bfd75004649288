#pragma once

#include <optional>
#include <string>
#include <utility>

#include "db/live/connect/connect_settings.hpp"
#include "models/db_config.hpp"
#include "ssh/tunnel.hpp"

namespace marovent {

class AppState;

namespace commands {

// A tunnel opened for a login and not registered yet: the connection's working tunnel, if it
// has one, stays in place until this login has succeeded. Dropped, it stops.
class LoginTunnel {
 public:
  LoginTunnel() = default;
  explicit LoginTunnel(Tunnel tunnel) : tunnel_(std::move(tunnel)) {}

  // Where the login dials: the tunnel's loopback end, or nothing without a tunnel.
  std::optional<db::Dial> dial() const;
  // After the login succeeded: the tunnel, to be registered with its connection.
  std::optional<Tunnel> take() { return std::exchange(tunnel_, std::nullopt); }

 private:
  std::optional<Tunnel> tunnel_;
};

// Opens the SSH tunnel a connection asks for; an empty one when `ssh` is absent. The error is
// the backend's text through the database-command rule.
Result<LoginTunnel> open_tunnel(AppState& state, const std::string& connection_id,
                                const std::optional<SshConfig>& ssh, const std::string& db_host,
                                std::uint16_t db_port);

}  // namespace commands
}  // namespace marovent
