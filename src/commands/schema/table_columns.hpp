#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/drivers/mysql_live.hpp"
#include "models/db_viewer.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// A MySQL/MariaDB table's columns in ordinal order, with their keys, defaults and generated
// flags; two statements, each on a session of the pool. Errors pass the database-command rule.
Result<std::vector<ColumnInfo>> mysql_load_columns(db::MySqlLive& live, const std::string& schema,
                                                   const std::string& table);

// Splits a comma-separated column list at the commas outside parentheses, trimming each item.
std::vector<std::string> split_columns_csv(std::string_view text);

}  // namespace marovent::commands
