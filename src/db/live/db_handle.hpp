#pragma once

#include <memory>
#include <variant>

#include "drivers/mysql/live.hpp"
#include "drivers/pg/live_pool.hpp"
#include "drivers/sqlite/live.hpp"

namespace marovent::db {

// A live connection, one alternative per engine family. Copies share the connection: the pool
// hands them out so that a command can run statements under the connection's own lock after
// releasing the pool lock. The connection closes when the last copy is dropped.
using DbHandle = std::variant<std::shared_ptr<SqliteLive>, std::shared_ptr<PgLivePool>,
                              std::shared_ptr<MySqlLive>>;

}  // namespace marovent::db
