#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/recent.hpp"
#include "store/store.hpp"
#include "util/result.hpp"

namespace marovent::catalog {

// The recently opened connections: one row per connection, the newest 20 kept.
Result<std::vector<RecentConnection>> get_recent_connections(Store& store, std::int64_t limit);
Result<void> record_recent_connection(Store& store, const std::string& connection_id);
Result<void> clear_recent_connections(Store& store);

}  // namespace marovent::catalog
