#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "cancel/cancel_handle.hpp"

namespace marovent {

// Cancel handles by connection identifier, apart from the pool so that a cancel request never
// waits for it. Each operation holds the registry's own lock for one map operation only.
class CancelRegistry {
 public:
  void set(const std::string& connection_id, CancelHandle handle);
  // A copy: the caller contacts the server after the lock is released.
  std::optional<CancelHandle> get(const std::string& connection_id) const;
  void remove(const std::string& connection_id);

  // How many cancel requests the connection has had; a run compares the count at its start
  // and at an interruption to tell the user's cancel from the server's own (a time-out, an
  // administrator's kill).
  void count_cancel_request(const std::string& connection_id);
  std::uint64_t cancel_requests(const std::string& connection_id) const;

 private:
  // The running MySQL/MariaDB session ids change only through RunningMySqlSession, so that
  // every id recorded is removed again on every path.
  friend class RunningMySqlSession;
  void add_mysql_session(const std::string& connection_id, std::int64_t server_id);
  void remove_mysql_session(const std::string& connection_id, std::int64_t server_id);

  using Map = std::unordered_map<std::string, CancelHandle>;

  mutable std::mutex mutex_;
  Map handles_;
  std::unordered_map<std::string, std::uint64_t> requests_;
};

}  // namespace marovent
