#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/db_handle.hpp"

namespace marovent::db {

struct DbPoolEntry {
  DbHandle handle;
};

// The live connections by connection identifier, least recently used first. It has no lock of
// its own: every caller holds the `pools` lock of the application state.
class ConnectionPoolManager {
 public:
  using EvictHook = std::function<void(const std::string& connection_id)>;

  explicit ConnectionPoolManager(std::size_t max) : max_(max) {}

  // Called once for each entry that `register_connection` evicts, before its connection closes.
  EvictHook on_evict;

  // A copy of the handle, or nothing; a hit becomes the most recently used entry.
  std::optional<DbHandle> get(const std::string& connection_id);
  // Stores the connection, replacing one under the same identifier without calling the hook,
  // then evicts the least recently used entries beyond `max`.
  void register_connection(const std::string& connection_id, DbHandle handle);
  // Takes the entry out and closes the pool's share of it; no hook.
  void remove(const std::string& connection_id);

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
