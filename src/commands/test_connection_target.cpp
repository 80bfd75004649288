/*
 * Works out which host and port a connection attempt should dial: the configured ones, or the
 * local end of an SSH tunnel opened for the attempt. The tunnel is stored in the shared manager
 * under a random key that is returned with the target, and close_probe_tunnel takes that key to
 * close it.
 */
#include "commands/test_connection_target.hpp"

#include <sys/random.h>

#include <array>

#include <fmt/format.h>

namespace marovent {

std::string random_uuid_v4() {
  std::array<unsigned char, 16> b{};
  std::size_t got = 0;
  while (got < b.size()) {
    // getrandom may deliver fewer bytes than asked or be interrupted, so only a positive count
    // moves the fill position.
    ssize_t n = ::getrandom(b.data() + got, b.size() - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  // These two lines set the version 4 and variant bits: 0xff becomes 0x4f in byte 6 and 0xbf in
  // byte 8.
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  return fmt::format(
      "{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}"
      "{:02x}{:02x}",
      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
      b[15]);
}

Result<ConnectTarget> resolve_connect_target(Poisonable<SshTunnelManager>& ssh,
                                             const DbConfig& config) {
  auto ssh_settings = config.ssh_config();
  if (!ssh_settings) return fail(ssh_settings.error());
  auto port = static_cast<std::uint16_t>(config.port.value_or(0));
  if (!*ssh_settings) return ConnectTarget{config.host, port, std::nullopt};

  std::string key = "test-" + random_uuid_v4();
  std::shared_ptr<TunnelBackend> backend;
  {
    // The lock is held only to copy the shared pointer, so other users of the manager need not
    // wait while the tunnel opens.
    auto manager = ssh.lock();
    if (!manager) return fail(manager.error());
    backend = (*manager)->backend();
  }
  // The command already runs on a thread of its own, so the blocking open waits here.
  auto tunnel = backend->open(key, **ssh_settings, config.host, port, config.ssh_password,
                              config.ssh_passphrase);
  if (!tunnel) return fail(tunnel.error());
  // The port is read before the tunnel is moved into the manager.
  std::uint16_t local_port = tunnel->local_port;
  auto manager = ssh.lock();
  if (!manager) return fail(manager.error());  // the tunnel stops as it goes out of scope
  (*manager)->insert_tunnel(key, std::move(*tunnel));
  return ConnectTarget{"127.0.0.1", local_port, key};
}

void close_probe_tunnel(Poisonable<SshTunnelManager>& ssh, const std::optional<std::string>& key) {
  // No key means the target was dialled directly, so there is nothing to close.
  if (!key) return;
  if (auto manager = ssh.lock()) (*manager)->close_tunnel(*key);
}

}  // namespace marovent
