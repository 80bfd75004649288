#pragma once

// Stand-in for the SSH part of the connection settings until it lands with them.

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace marovent
