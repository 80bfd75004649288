#pragma once

#include <libssh/libssh.h>

#include <cstdint>
#include <string>

#include "util/result.hpp"

namespace marovent::ssh {

// The user's known-hosts file: ~/.ssh/known_hosts, with ~ taken from HOME when it is set.
std::string user_known_hosts_path();

// Compares the key the server presented with the known-hosts entry for host and port. An
// unknown host is refused like a changed key: trusting a first key silently would hand the
// password to whoever answers. The message names host:port and the key's SHA256 fingerprint
// and says how to trust it.
Result<void> check_host_key(ssh_session session, const std::string& host, std::uint16_t port);

}  // namespace marovent::ssh
