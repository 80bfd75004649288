#pragma once

#include <cstdint>
#include <optional>

namespace marovent::db {

// A live MySQL/MariaDB connection pool with the lock held while its statements run. The MySQL
// driver fills this in.
class MySqlLive {
 public:
  virtual ~MySqlLive() = default;
};

// What a cancel request needs to kill a running MySQL/MariaDB query. The MySQL driver adds the
// connect options.
struct MySqlCancelData {
  // The server connection running a statement now, if any.
  std::optional<std::int64_t> conn_id;
};

}  // namespace marovent::db
