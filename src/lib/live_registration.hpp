#pragma once

#include <optional>
#include <string>

#include "cancel/cancel_handle.hpp"
#include "db/live/db_handle.hpp"
#include "ssh/tunnel.hpp"

namespace marovent {

class AppState;

// A live connection is kept in three places: the pool, the cancel registry and, when it runs
// through SSH, the tunnel manager. These change all three under the `pools` lock, so a command
// that takes that lock sees a connection either with everything it needs or not at all. What they
// let go of (a replaced or evicted connection, its tunnel) closes only after that lock is
// released, since closing talks to servers and SSH peers.

// Registers the connection with its cancel handle and the tunnel it was opened through,
// replacing what was kept under `connection_id`.
void register_live(AppState& state, const std::string& connection_id, db::DbHandle handle,
                   CancelHandle cancel, std::optional<Tunnel> tunnel = std::nullopt);

// Forgets the connection, its cancel handle and its tunnel; nothing happens for an unknown id.
void forget_live(AppState& state, const std::string& connection_id);

// Forgets the cancel handle and the tunnel of a connection the pool let go; the caller holds
// the `pools` lock (the pool's eviction hook) and drops the tunnel given back, which stops it,
// after releasing that lock.
std::optional<Tunnel> forget_cancel_and_tunnel(AppState& state, const std::string& connection_id);

}  // namespace marovent
