/*
 * Opens the SSH tunnel a login dials through and hands it over unregistered, so whoever holds the
 * result decides by the login's outcome whether it is kept.
 */
#include "commands/live/tunnel_step.hpp"

#include "drivers/common/error_text.hpp"
#include "lib/app_state.hpp"
#include "ssh/tunnel.hpp"

namespace marovent::commands {

std::optional<db::Dial> LoginTunnel::dial() const {
  if (!tunnel_) return std::nullopt;
  return db::Dial{"127.0.0.1", tunnel_->local_port};
}

Result<LoginTunnel> open_tunnel(AppState& state, const std::string& connection_id,
                                const std::optional<SshConfig>& ssh, const std::string& db_host,
                                std::uint16_t db_port) {
  if (!ssh) return LoginTunnel();
  std::shared_ptr<TunnelBackend> backend;
  {
    // The lock covers only the copy of the shared backend pointer and ends with this block; the
    // manager stays free for others during the blocking open.
    auto tunnels = state.ssh.lock();
    if (!tunnels) return fail(tunnels.error());
    backend = (*tunnels)->backend();
  }
  // Blocks on the network; this worker is the command's own, so nothing else waits for it.
  auto tunnel =
      backend->open(connection_id, *ssh, db_host, db_port, ssh->password, ssh->passphrase);
  if (!tunnel) return fail(db::sanitize_error(tunnel.error()));
  return LoginTunnel(std::move(*tunnel));
}

}  // namespace marovent::commands
