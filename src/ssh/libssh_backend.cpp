#include "ssh/libssh_backend.hpp"

#include <memory>

#include <fmt/format.h>

#include "ssh/forwarding_tunnel.hpp"
#include "ssh/ssh_login.hpp"
#include "util/net.hpp"

namespace marovent {

namespace {

// Stops the tunnel when run, and when dropped without having run.
class StopOnce {
 public:
  explicit StopOnce(std::shared_ptr<ssh::ForwardingTunnel> tunnel) : tunnel_(std::move(tunnel)) {}
  StopOnce(const StopOnce&) = delete;
  StopOnce& operator=(const StopOnce&) = delete;
  ~StopOnce() { run(); }
  void run() {
    // The tunnel lives on without us while its clients are forwarded.
    if (auto tunnel = std::move(tunnel_)) tunnel->stop();
  }

 private:
  std::shared_ptr<ssh::ForwardingTunnel> tunnel_;
};

}  // namespace

Result<Tunnel> LibsshBackend::open(const std::string& /*key*/, const SshConfig& ssh,
                                   const std::string& remote_host, std::uint16_t remote_port,
                                   const std::optional<std::string>& password,
                                   const std::optional<std::string>& passphrase) {
  // The SSH library would only refuse it after the server was dialled, and in its own words.
  if (ssh.user.empty()) return fail("SSH user is required for an SSH tunnel");
  auto listener = net::listen_on_loopback();
  if (!listener) return fail(fmt::format("bind local tunnel port: {}", listener.error()));
  auto port = net::local_port_of(listener->get());
  if (!port) return fail(fmt::format("local tunnel address: {}", port.error()));

  auto session = ssh::log_in({.host = ssh.host,
                              .port = ssh.port,
                              .user = ssh.user,
                              .auth_method = ssh.auth_method,
                              .private_key_path = ssh.private_key_path,
                              .password = password,
                              .passphrase = passphrase});
  if (!session) return fail(session.error());

  auto tunnel = std::make_shared<ssh::ForwardingTunnel>(std::move(*listener), std::move(*session),
                                                        remote_host, remote_port);
  tunnel->start();
  return Tunnel([stop = std::make_unique<StopOnce>(std::move(tunnel))] { stop->run(); }, *port);
}

}  // namespace marovent
