/*
 * Tracks what a cancel request can interrupt: one handle and one request count per connection, and
 * the runs in flight by token, all behind one mutex. A run is added without a target, gains one
 * through hold_run, loses it in let_go_run and is then removed; cancel_runs signals the runs that
 * have a target at that moment. Where both locks are needed, a run's own signalling mutex is taken
 * before the registry's, and keeping that order prevents a deadlock.
 */
#include "cancel/cancel_registry.hpp"

#include <algorithm>
#include <utility>

namespace marovent {

void CancelRegistry::set(const std::string& connection_id, CancelHandle handle) {
  Map::node_type replaced;
  {
    std::lock_guard lock(mutex_);
    // The old entry must come out first, since emplace leaves an existing key's value as it is.
    replaced = handles_.extract(connection_id);
    handles_.emplace(connection_id, std::move(handle));
  }
  // The replaced handle is discarded here, outside the lock.
}

std::optional<CancelHandle> CancelRegistry::get(const std::string& connection_id) const {
  std::lock_guard lock(mutex_);
  auto found = handles_.find(connection_id);
  if (found == handles_.end()) return std::nullopt;
  return found->second;
}

void CancelRegistry::add_mysql_session(const std::string& connection_id, std::int64_t server_id) {
  std::lock_guard lock(mutex_);
  auto found = handles_.find(connection_id);
  if (found == handles_.end()) return;
  if (auto* mysql = std::get_if<db::MySqlCancelData>(&found->second))
    mysql->running.push_back(server_id);
}

void CancelRegistry::remove_mysql_session(const std::string& connection_id,
                                          std::int64_t server_id) {
  std::lock_guard lock(mutex_);
  auto found = handles_.find(connection_id);
  if (found == handles_.end()) return;
  auto* mysql = std::get_if<db::MySqlCancelData>(&found->second);
  if (!mysql) return;
  // One entry only: two runs whose ids could not be read both hold -1.
  auto entry = std::ranges::find(mysql->running, server_id);
  if (entry != mysql->running.end()) mysql->running.erase(entry);
}

void CancelRegistry::count_cancel_request(const std::string& connection_id) {
  std::lock_guard lock(mutex_);
  ++requests_[connection_id];
}

std::uint64_t CancelRegistry::cancel_requests(const std::string& connection_id) const {
  std::lock_guard lock(mutex_);
  auto found = requests_.find(connection_id);
  // Counts are not cleared by remove(), so a run can still compare them after its connection's
  // handle is gone.
  return found == requests_.end() ? 0 : found->second;
}

std::size_t CancelRegistry::cancel_runs(const std::string& connection_id,
                                        const std::optional<std::string>& run_id,
                                        const std::function<void(const CancelHandle&)>& signal) {
  // Sharing ownership of the mutex keeps it alive even if the run is removed before its turn
  // comes.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<std::mutex>>> named;
  {
    std::lock_guard lock(mutex_);
    for (auto& [token, run] : runs_) {
      if (run.connection_id != connection_id || !run.target) continue;
      // A run without an id never equals a given run_id, so a named cancel passes it over.
      if (run_id && run.run_id != run_id) continue;
      named.emplace_back(token, run.signalling);
    }
  }
  std::size_t signalled = 0;
  for (auto& [token, signalling] : named) {
    // The signal goes out under the run's own lock, not the registry's, which a cancel request
    // never waits for.
    std::lock_guard held(*signalling);
    std::optional<CancelHandle> target;
    {
      std::lock_guard lock(mutex_);
      auto found = runs_.find(token);
      if (found == runs_.end() || !found->second.target) continue;  // let go meanwhile
      // Set before the signal goes out, so the flag is already true when the interrupted statement
      // returns.
      found->second.cancelled->store(true);
      target = found->second.target;
    }
    // Called with the run's signalling mutex held: a callback that let go of this same run would
    // deadlock.
    signal(*target);
    ++signalled;
  }
  return signalled;
}

std::uint64_t CancelRegistry::add_run(Run run) {
  std::lock_guard lock(mutex_);
  // Tokens count up from 0 and are not reused, so a stale one finds nothing instead of another
  // run.
  std::uint64_t token = next_run_++;
  runs_.emplace(token, std::move(run));
  return token;
}

void CancelRegistry::hold_run(std::uint64_t token, CancelHandle target) {
  std::lock_guard lock(mutex_);
  if (auto found = runs_.find(token); found != runs_.end())
    found->second.target = std::move(target);
}

void CancelRegistry::let_go_run(std::uint64_t token) {
  std::shared_ptr<std::mutex> signalling;
  {
    std::lock_guard lock(mutex_);
    auto found = runs_.find(token);
    if (found == runs_.end()) return;
    signalling = found->second.signalling;
  }
  // Waits for a signal under way to this run's session to have reached the server.
  std::lock_guard held(*signalling);
  // Looked up again because the registry was unlocked while waiting, and the run may have been
  // removed.
  std::lock_guard lock(mutex_);
  if (auto found = runs_.find(token); found != runs_.end()) found->second.target.reset();
}

void CancelRegistry::remove_run(std::uint64_t token) {
  let_go_run(token);
  // Declared before the lock, so the run's contents are destroyed after the mutex is released.
  Run removed;
  std::lock_guard lock(mutex_);
  if (auto node = runs_.extract(token)) removed = std::move(node.mapped());
}

void CancelRegistry::remove(const std::string& connection_id) {
  Map::node_type removed;
  std::lock_guard lock(mutex_);
  removed = handles_.extract(connection_id);
}

}  // namespace marovent
