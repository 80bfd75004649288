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
  // Records (or clears, with nothing) the server connection running a statement; only for a
  // MySQL/MariaDB handle, otherwise nothing happens.
  void set_mysql_conn_id(const std::string& connection_id, std::optional<std::int64_t> conn_id);
  void remove(const std::string& connection_id);

 private:
  using Map = std::unordered_map<std::string, CancelHandle>;

  mutable std::mutex mutex_;
  Map handles_;
};

}  // namespace marovent
