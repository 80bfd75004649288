#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "ssh/libssh_handles.hpp"
#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace marovent::ssh {

// Who logs in where, and how.
struct LoginRequest {
  std::string host;
  std::uint16_t port = 22;
  std::string user;
  std::string auth_method;  // exactly "key" means the key file, anything else the password
  std::optional<std::string> private_key_path;
  std::optional<std::string> password;
  std::optional<std::string> passphrase;
};

// A server that accepts TCP and then stays silent must not hang the caller: connecting, the
// handshake and authentication each give up after this long.
inline constexpr std::chrono::seconds kLoginStepLimit{10};

// An SSH session with the socket under it; libssh leaves a socket it was given open, so it is
// closed here, after the session.
struct SessionWithSocket {
  net::UniqueFd socket;
  SessionPtr session;  // declared last: dropped first
};

// Connects, shakes hands (no compression), checks the host key against the user's known_hosts
// before any secret is sent, and authenticates. The session comes back authenticated, blocking.
// Each failure carries its step's message.
Result<SessionWithSocket> log_in(const LoginRequest& request);

}  // namespace marovent::ssh
