#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "drivers/mysql/live.hpp"
#include "drivers/mysql/statement.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Leases a session of the pool for one statement and calls `on_row` for each row, in the
// server's order. Every failure (leasing, preparing, running, fetching) is the client
// library's text through the database-command rule.
Result<void> mysql_each_row(MySqlLive& live, std::string_view sql,
                            const std::vector<MySqlParam>& params,
                            const std::function<void(const MySqlStatement&)>& on_row);

}  // namespace marovent::db
