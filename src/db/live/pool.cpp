#include "db/live/pool.hpp"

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

void ToClose::merge(ToClose other) {
  for (auto& c : other.connections_) connections_.push_back(std::move(c));
  for (auto& o : other.owned_) owned_.push_back(std::move(o));
  other.connections_.clear();
  other.owned_.clear();
}

ToClose ConnectionPoolManager::register_connection(const std::string& connection_id,
                                                   DbHandle handle) {
  // The replaced connection goes back to the caller, who closes it; no hook.
  ToClose to_close = remove(connection_id);
  order_.emplace_back(connection_id, DbPoolEntry{std::move(handle)});
  index_.emplace(connection_id, std::prev(order_.end()));
  while (order_.size() > max_) {
    Order evicted = take(order_.front().first);
    if (on_evict) to_close.add_owned(on_evict(evicted.front().first));
    to_close.add(std::move(evicted.front().second.handle));
  }
  return to_close;
}

ToClose ConnectionPoolManager::remove(const std::string& connection_id) {
  ToClose to_close;
  Order taken = take(connection_id);
  if (!taken.empty()) to_close.add(std::move(taken.front().second.handle));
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
