#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "models/db_config.hpp"
#include "ssh/tunnel.hpp"
#include "util/poisonable.hpp"
#include "util/result.hpp"

namespace marovent {

// Where the database client of a test dials, and the key of the probe tunnel when there is one.
struct ConnectTarget {
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::string> probe_key;
};

// Without SSH settings the configured host and port; with them a probe tunnel opened and
// registered under "test-{uuid}", and its loopback end.
Result<ConnectTarget> resolve_connect_target(Poisonable<SshTunnelManager>& ssh,
                                             const DbConfig& config);

// Removes and stops the probe tunnel; nothing without a key or such a tunnel.
void close_probe_tunnel(Poisonable<SshTunnelManager>& ssh, const std::optional<std::string>& key);

}  // namespace marovent
