/*
 * Connections sit in a list ordered by use, with a map from identifier to list position, so
 * lookup, removal and moving to the back need no search. The list and the map must change
 * together: registering adds to both, and taking an entry out removes it from both. Connections
 * let go of are handed to the caller in a ToClose instead of being dropped here.
 */
#include "db/live/pool.hpp"

namespace marovent::db {
namespace {

// A handle to the pooled connection that keeps the whole PooledConnection alive.
DbHandle share(const std::shared_ptr<PooledConnection>& pooled) {
  return std::visit(
      [&](const auto& live) -> DbHandle {
        // The aliasing constructor points at the driver object but counts references on the
        // PooledConnection, so a companion set later also covers handles given out earlier.
        return std::decay_t<decltype(live)>(pooled, live.get());
      },
      pooled->connection);
}

}  // namespace

ConnectionPoolManager::Order ConnectionPoolManager::take(const std::string& connection_id) {
  Order taken;
  auto found = index_.find(connection_id);
  if (found == index_.end()) return taken;
  // Splicing moves the node without copying it, so iterators held for other entries stay valid.
  taken.splice(taken.end(), order_, found->second);
  index_.erase(found);
  return taken;
}

std::optional<DbHandle> ConnectionPoolManager::get(const std::string& connection_id) {
  auto found = index_.find(connection_id);
  if (found == index_.end()) return std::nullopt;
  order_.splice(order_.end(), order_, found->second);
  return share(found->second->second.pooled);
}

void ToClose::merge(ToClose other) {
  for (auto& c : other.connections_) connections_.push_back(std::move(c));
  other.connections_.clear();
}

ToClose ConnectionPoolManager::register_connection(const std::string& connection_id,
                                                   DbHandle handle) {
  // The replaced connection goes back to the caller, who closes it; no hook.
  ToClose to_close = remove(connection_id);
  order_.emplace_back(connection_id,
                      DbPoolEntry{std::make_shared<PooledConnection>(std::move(handle), nullptr)});
  index_.emplace(connection_id, std::prev(order_.end()));
  // With a maximum of 2 and a, b stored, registering c evicts a; with a maximum of 0 the new entry
  // itself goes.
  while (order_.size() > max_) {
    Order evicted = take(order_.front().first);
    auto& pooled = evicted.front().second.pooled;
    // The tunnel stays with the connection while a command still runs on it.
    if (on_evict) pooled->companion = on_evict(evicted.front().first);
    to_close.add(share(pooled));
  }
  return to_close;
}

ToClose ConnectionPoolManager::remove(const std::string& connection_id) {
  ToClose to_close;
  Order taken = take(connection_id);
  if (!taken.empty()) to_close.add(share(taken.front().second.pooled));
  return to_close;
}

bool ConnectionPoolManager::contains(const std::string& connection_id) const {
  return index_.contains(connection_id);
}

std::vector<std::string> ConnectionPoolManager::ids() const {
  std::vector<std::string> ids;
  ids.reserve(order_.size());
  for (const auto& [id, entry] : order_) ids.push_back(id);
  return ids;
}

}  // namespace marovent::db
