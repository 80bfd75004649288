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

struct DbPoolEntry {
  DbHandle handle;
};

// What the pool let go of: replaced or evicted connections, and what the eviction hook handed
// back for them (an evicted connection's tunnel). Closing them talks to servers and peers, so
// callers drop this after releasing the `pools` lock. The hook's share closes first.
class ToClose {
 public:
  ToClose() = default;
  ToClose(ToClose&&) = default;
  ToClose& operator=(ToClose&&) = default;
  ~ToClose() { owned_.clear(); }

  void add(DbHandle handle) { connections_.push_back(std::move(handle)); }
  void add_owned(std::shared_ptr<void> owned) {
    if (owned) owned_.push_back(std::move(owned));
  }
  void merge(ToClose other);
  std::size_t connection_count() const { return connections_.size(); }

 private:
  std::vector<DbHandle> connections_;
  std::vector<std::shared_ptr<void>> owned_;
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
