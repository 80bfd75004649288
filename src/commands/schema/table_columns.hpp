#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marovent::commands {

// Splits a comma-separated column list at the commas outside parentheses, trimming each item.
std::vector<std::string> split_columns_csv(std::string_view text);

}  // namespace marovent::commands
