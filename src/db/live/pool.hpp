#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/live/db_handle.hpp"

namespace marovent::db {

// A pooled connection and what must live as long as any copy of its handle does: once the pool
// has let the connection go, what the eviction hook gave back for it (its tunnel), so that a
// statement still running on it keeps its way to the server. Every handle the pool gives out
// shares this object; when the last copy goes, the companion goes first, then the connection.
struct PooledConnection {
  DbHandle connection;
  std::shared_ptr<void> companion;
};

struct DbPoolEntry {
  std::shared_ptr<PooledConnection> pooled;
};

// What the pool let go of: replaced or evicted connections (an evicted one with what the
// eviction hook handed back for it, its tunnel). Closing them talks to servers and peers, so
// callers drop this after releasing the `pools` lock.
class ToClose {
 public:
  ToClose() = default;
  ToClose(ToClose&&) = default;
  ToClose& operator=(ToClose&&) = default;

  void add(DbHandle handle) { connections_.push_back(std::move(handle)); }
  void merge(ToClose other);
  std::size_t connection_count() const { return connections_.size(); }

 private:
  std::vector<DbHandle> connections_;
};

// The live connections by connection identifier, least recently used first. It has no lock of
// its own: every caller holds the `pools` lock of the application state.
class ConnectionPoolManager {
 public:
  // Returns what it lets go of for that connection, to be closed with it (or nothing).
  using EvictHook = std::function<std::shared_ptr<void>(const std::string& connection_id)>;

  explicit ConnectionPoolManager(std::size_t max) : max_(max) {}

  // Called once for each entry that `register_connection` evicts.
  EvictHook on_evict;

  // A copy of the handle, or nothing; a hit becomes the most recently used entry.
  std::optional<DbHandle> get(const std::string& connection_id);
  // Stores the connection, replacing one under the same identifier without calling the hook,
  // then evicts the least recently used entries beyond `max`; gives back what it let go of.
  ToClose register_connection(const std::string& connection_id, DbHandle handle);
  // Takes the entry out, no hook; the pool's share of it is in what it gives back.
  ToClose remove(const std::string& connection_id);

  std::size_t size() const { return order_.size(); }
  std::size_t max() const { return max_; }
  bool contains(const std::string& connection_id) const;
  // Identifiers from least to most recently used.
  std::vector<std::string> ids() const;

 private:
  using Order = std::list<std::pair<std::string, DbPoolEntry>>;

  // Moves the entry, if any, out into a list of its own; the others keep their order.
  Order take(const std::string& connection_id);

  Order order_;
  std::unordered_map<std::string, Order::iterator> index_;
  std::size_t max_;
};

}  // namespace marovent::db
