#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace marovent::db {

// The text of a Redis exchange that ran out of time.
std::string redis_timeout_text(std::chrono::seconds limit);

// Connects to a Redis server, sends AUTH when a non-empty password is given, then PING, all
// within `limit`. Host, port and password stay separate values (commands go as RESP bulk
// strings), so no character of the password can change what is dialled. Succeeds only on the
// server's PONG: a server that refuses the password or wants one is reported with its reply.
// Then asks for the server's version ("INFO server"), which comes back when the server tells it.
Result<std::optional<std::string>> redis_ping(const std::string& host, std::uint16_t port,
                                              const std::optional<std::string>& password,
                                              std::chrono::seconds limit);

}  // namespace marovent::db
