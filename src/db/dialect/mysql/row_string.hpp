#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "drivers/mysql/statement.hpp"

namespace marovent::db {

// A cell of the current row as text: text as it is, other bytes decoded as UTF-8 with invalid
// sequences replaced by U+FFFD, NULL as the empty string. Never fails.
std::string mysql_row_string(const MySqlStatement& row, std::size_t col);

// The same, but NULL gives nothing.
std::optional<std::string> mysql_row_optional_string(const MySqlStatement& row, std::size_t col);

}  // namespace marovent::db
