#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace marovent::net {

// The operating system's text for an errno value.
std::string os_error_text(int error);

// A TCP listener on 127.0.0.1 with a port the system picks; the error is the OS text.
Result<UniqueFd> listen_on_loopback();
Result<std::uint16_t> local_port_of(int listener);

// Resolves `host` and tries each address in turn until one accepts, all within `limit`. The
// error is the text of the last failure ("Connection refused", "Connection timed out", or the
// resolver's text).
Result<UniqueFd> connect_tcp(const std::string& host, std::uint16_t port,
                             std::chrono::milliseconds limit);

// Writes all of `data`; false on the first error (a closed peer included, without SIGPIPE).
bool send_all(int fd, std::span<const char> data);

}  // namespace marovent::net
