#pragma once

#include <string>

#include "util/json.hpp"

namespace marovent {

// One entry of the recently opened connections: which, and when last.
struct RecentConnection {
  std::string connection_id;
  std::string opened_at;
};

Json to_json(const RecentConnection& recent);

}  // namespace marovent
