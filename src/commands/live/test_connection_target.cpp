#include "commands/live/test_connection_target.hpp"

#include "util/uuid.hpp"

namespace marovent {

Result<ConnectTarget> resolve_connect_target(Poisonable<SshTunnelManager>& ssh,
                                             const DbConfig& config) {
  auto ssh_settings = config.ssh_config();
  if (!ssh_settings) return fail(ssh_settings.error());
  auto port = static_cast<std::uint16_t>(config.port.value_or(0));
  if (!*ssh_settings) return ConnectTarget{config.host, port, std::nullopt};

  std::string key = "test-" + new_uuid_v4();
  std::shared_ptr<TunnelBackend> backend;
  {
    auto manager = ssh.lock();
    if (!manager) return fail(manager.error());
    backend = (*manager)->backend();
  }
  // The command already runs on a thread of its own, so the blocking open waits here.
  auto tunnel = backend->open(key, **ssh_settings, config.host, port, config.ssh_password,
                              config.ssh_passphrase);
  if (!tunnel) return fail(tunnel.error());
  std::uint16_t local_port = tunnel->local_port;
  auto manager = ssh.lock();
  if (!manager) return fail(manager.error());  // the tunnel stops as it goes out of scope
  (*manager)->insert_tunnel(key, std::move(*tunnel));
  return ConnectTarget{"127.0.0.1", local_port, key};
}

void close_probe_tunnel(Poisonable<SshTunnelManager>& ssh, const std::optional<std::string>& key) {
  if (!key) return;
  if (auto manager = ssh.lock()) (*manager)->close_tunnel(*key);
}

}  // namespace marovent
