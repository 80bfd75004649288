#include "commands/db_viewer/tunnel_step.hpp"

#include "commands/ssh.hpp"
#include "db/error_text.hpp"
#include "lib/app_state.hpp"

namespace marovent::commands {

Result<std::optional<db::Dial>> open_tunnel(AppState& state, const std::string& connection_id,
                                            const std::optional<SshConfig>& ssh,
                                            const std::string& db_host, std::uint16_t db_port) {
  if (!ssh) return std::optional<db::Dial>();
  std::shared_ptr<TunnelBackend> backend;
  {
    auto tunnels = state.ssh.lock();
    if (!tunnels) return fail(tunnels.error());
    backend = (*tunnels)->backend();
  }
  // Blocks on the network; this worker is the command's own, so nothing else waits for it.
  auto tunnel =
      backend->open(connection_id, *ssh, db_host, db_port, ssh->password, ssh->passphrase);
  if (!tunnel) return fail(db::sanitize_error(tunnel.error()));
  std::uint16_t local_port = tunnel->local_port;
  auto tunnels = state.ssh.lock();
  if (!tunnels) return fail(tunnels.error());
  (*tunnels)->insert_tunnel(connection_id, std::move(*tunnel));
  return std::optional<db::Dial>(db::Dial{"127.0.0.1", local_port});
}

void close_tunnel_after_failure(AppState& state, const std::string& connection_id) {
  // A poisoned lock leaves the tunnel to the next open of the same connection, which replaces it.
  if (auto tunnels = state.ssh.lock()) (*tunnels)->close_tunnel(connection_id);
}

}  // namespace marovent::commands
