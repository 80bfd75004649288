#pragma once

#include <variant>

#include "drivers/mysql/live.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/sqlite/interrupt.hpp"

namespace marovent {

// What it takes to interrupt the statement running on one live connection, per engine family.
// Copies share whatever must be shared (TLS configuration, the SQLite interrupt state), so a
// copy stays usable after the registry forgot the original.
using CancelHandle = std::variant<db::PgCancelData, db::MySqlCancelData, db::SqliteInterrupt>;

}  // namespace marovent
