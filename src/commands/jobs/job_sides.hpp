#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/app_state.hpp"
#include "models/connection.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// The local port of the tunnel open for a saved connection. A connection with SSH configured
// and no tunnel open is refused: dialled from here, its saved host (often "localhost") would
// name another server, which a clean restore would rewrite.
Result<std::optional<std::uint16_t>> job_tunnel_port(AppState& state, const Connection& saved);

// Whether two sides of a copy name the same database: the same saved connection, or the same
// host (ASCII case-insensitive; "localhost", "127.0.0.1" and "::1" as one), SSH server, port and
// database. Such a copy would wait on its own locks for ever.
bool same_database(const Connection& source, const Connection& target, std::int64_t default_port,
                   const std::string& default_database);

inline constexpr const char* kSameSidesText = "Source and target must be different";

}  // namespace marovent::commands
