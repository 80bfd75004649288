#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/sql/dialect.hpp"

// Cuts a script into statements as the engine's own client does (see sql/split.hpp).
namespace marovent::db::sql_split {

using sql::Dialect;

// The Unicode White_Space set, which both skipping and trimming use.
bool is_space(char32_t c);

// The statements of `script`, trimmed, without their semicolons, none empty, in script order.
std::vector<std::string> split_statements(std::string_view script, Dialect dialect);

// Whether the text holds anything but whitespace and comments.
bool has_executable_text(std::string_view text, Dialect dialect);

}  // namespace marovent::db::sql_split
