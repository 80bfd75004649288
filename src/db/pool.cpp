#include "db/pool.hpp"

namespace marovent::db {

ConnectionPoolManager::Order ConnectionPoolManager::take(const std::string& connection_id) {
  Order taken;
  auto found = index_.find(connection_id);
  if (found == index_.end()) return taken;
  taken.splice(taken.end(), order_, found->second);
  index_.erase(found);
  return taken;
}

std::optional<DbHandle> ConnectionPoolManager::get(const std::string& connection_id) {
  auto found = index_.find(connection_id);
  if (found == index_.end()) return std::nullopt;
  order_.splice(order_.end(), order_, found->second);
  return found->second->second.handle;
}

void ConnectionPoolManager::register_connection(const std::string& connection_id, DbHandle handle) {
  // The replaced connection closes here (unless a command still holds a copy); no hook.
  take(connection_id);
  order_.emplace_back(connection_id, DbPoolEntry{std::move(handle)});
  index_.emplace(connection_id, std::prev(order_.end()));
  while (order_.size() > max_) {
    // The entry stays alive across the hook so that the hook runs before the close.
    Order evicted = take(order_.front().first);
    if (on_evict) on_evict(evicted.front().first);
    evicted.clear();
  }
}

void ConnectionPoolManager::remove(const std::string& connection_id) {
  take(connection_id);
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
