/*
 * Keeps the open tunnels by key, each Tunnel owning the action that stops it. Stopping follows
 * ownership: a tunnel handed out by insert_tunnel or take_tunnel stays open until its receiver
 * drops it.
 */
#include "ssh/tunnel.hpp"

#include <utility>

namespace marovent {

Tunnel& Tunnel::operator=(Tunnel&& other) noexcept {
  if (this != &other) {
    run_stop();
    stop = std::exchange(other.stop, nullptr);
    local_port = other.local_port;
  }
  return *this;
}

void Tunnel::run_stop() {
  if (!stop) return;
  // Emptied before the call, so a stop action that comes back to this tunnel finds nothing to run.
  StopAction action = std::exchange(stop, nullptr);
  action();
}

std::optional<Tunnel> SshTunnelManager::insert_tunnel(const std::string& key, Tunnel tunnel) {
  std::optional<Tunnel> replaced;
  auto found = tunnels_.find(key);
  if (found == tunnels_.end()) {
    tunnels_.emplace(key, std::move(tunnel));
  } else {
    // The exchange moves the old tunnel out first, so the assignment's run_stop finds no action
    // and the old tunnel stays open.
    replaced.emplace(std::exchange(found->second, std::move(tunnel)));
  }
  return replaced;
}

void SshTunnelManager::close_tunnel(const std::string& key) {
  take_tunnel(key);  // stops as the taken tunnel is dropped
}

std::optional<Tunnel> SshTunnelManager::take_tunnel(const std::string& key) {
  auto node = tunnels_.extract(key);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

std::optional<std::uint16_t> SshTunnelManager::get_local_port(const std::string& key) const {
  auto found = tunnels_.find(key);
  if (found == tunnels_.end()) return std::nullopt;
  return found->second.local_port;
}

void SshTunnelManager::close_all() {
  auto closing = std::exchange(tunnels_, {});
  closing.clear();
}

}  // namespace marovent
