#pragma once

// Stand-ins for the tunnel registry's records until they land with the tunnel manager.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "util/result.hpp"

namespace marovent {

struct SshConfig {
  std::string host;
  std::uint16_t port = 22;
  std::string user;
  std::string auth_method = "password";
  std::optional<std::string> password;
  std::optional<std::string> private_key_path;
  std::optional<std::string> passphrase;
};

class Tunnel {
 public:
  using StopAction = std::move_only_function<void()>;
  Tunnel(StopAction stop, std::uint16_t local_port)
      : stop(std::move(stop)), local_port(local_port) {}
  Tunnel(Tunnel&& other) noexcept
      : stop(std::exchange(other.stop, nullptr)), local_port(other.local_port) {}
  Tunnel(const Tunnel&) = delete;
  Tunnel& operator=(const Tunnel&) = delete;
  ~Tunnel() {
    if (auto s = std::exchange(stop, nullptr)) s();
  }
  StopAction stop;
  std::uint16_t local_port;
};

class TunnelBackend {
 public:
  virtual ~TunnelBackend() = default;
  virtual Result<Tunnel> open(const std::string& key, const SshConfig& ssh,
                              const std::string& remote_host, std::uint16_t remote_port,
                              const std::optional<std::string>& password,
                              const std::optional<std::string>& passphrase) = 0;
};

}  // namespace marovent
