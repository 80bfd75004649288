#pragma once

#include <cstddef>
#include <memory>

#include "cancel/cancel_registry.hpp"
#include "db/live/pool.hpp"
#include "lib/reply_ahead.hpp"
#include "runtime/fair_mutex.hpp"
#include "ssh/tunnel.hpp"
#include "store/history_writer.hpp"
#include "store/store.hpp"
#include "util/poisonable.hpp"

namespace marovent {

inline constexpr std::size_t kMaxLiveConnections = 5;

// The one state every command shares. Members are declared (and so torn down) in this order,
// each behind its own lock. Lock order: `store` before the store's connection lock; `pools`
// before `ssh`; `pools` before the registry's own lock; `ssh` and that lock never together.
class AppState {
 public:
  AppState(Store store, std::shared_ptr<TunnelBackend> tunnel_backend)
      : store(std::move(store)), pools(kMaxLiveConnections), ssh(std::move(tunnel_backend)) {}
  // A read ahead of the saved connections may still be running on a worker thread.
  ~AppState() { connections_ahead.wait_for_read(); }

  Poisonable<Store> store;
  // The saved connections as get_connections answers them, read at start-up while the page
  // loads (see commands::read_connections_ahead).
  ReplyAhead connections_ahead;
  // The query runs' history entries, written after their replies (it takes `store`'s lock).
  HistoryWriter history{store};
  // Held only to find, register, replace or evict a live connection; each connection has its
  // own lock for its statements.
  runtime::FairGuarded<db::ConnectionPoolManager> pools;
  Poisonable<SshTunnelManager> ssh;
  CancelRegistry cancel;
};

}  // namespace marovent
