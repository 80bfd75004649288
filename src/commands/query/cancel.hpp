#pragma once

#include <optional>
#include <string>

#include "lib/app_state.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

inline constexpr const char* kNoCancelHandle = "No active cancel handle for this connection";
inline constexpr const char* kNoActiveQuery = "No active query on this connection";

// Asks the server to stop what runs on the connection (the editor's runs, exports and grid
// pages), from a copy of its cancel handle: no pool or session lock is taken, since the running
// command holds the lock of its session. The stopped command reports the cancellation itself.
// PostgreSQL: a cancel request to each session running one. MySQL/MariaDB: "KILL QUERY" for
// every session running a command of the connection, on a session of its own. SQLite: the
// interrupt of each connection running one. A run still going on a connection that was
// replaced since it began is reached as well. With nothing running, nothing is sent and the
// reply says so ("No active query on this connection").
// With `run_id`, only the run the page started under that identifier is stopped (its MySQL
// session alone, or the PostgreSQL or SQLite session while that run holds it); a run of that
// name that is not running answers as a connection without a cancel handle does.
Result<Json> cancel_query(AppState& state, const std::string& connection_id,
                          const std::optional<std::string>& run_id);

}  // namespace marovent::commands
