#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "models/db_config.hpp"
#include "ssh/tunnel.hpp"

namespace marovent {

// The tunnel backend on libssh (SSH-2): logs in, listens on an ephemeral loopback port and
// forwards every client that connects there to the remote host and port through the server.
class LibsshBackend final : public TunnelBackend {
 public:
  Result<Tunnel> open(const std::string& key, const SshConfig& ssh, const std::string& remote_host,
                      std::uint16_t remote_port, const std::optional<std::string>& password,
                      const std::optional<std::string>& passphrase) override;
};

}  // namespace marovent
