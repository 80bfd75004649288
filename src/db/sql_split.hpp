#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Cuts a script into statements at the semicolons that lie outside quoted runs, dollar-quoted
// bodies and comments. The same rules serve every engine; positions are code points.
namespace marovent::db::sql_split {

// The Unicode White_Space set, which both skipping and trimming use.
bool is_space(char32_t c);

// The statements of `script`, trimmed, without their semicolons, none empty, in script order.
std::vector<std::string> split_statements(std::string_view script);

// Appends the quoted run that opens with `quote` at `pos` to `buffer` and moves `pos` past it.
// A doubled quote stays inside; a run never closed extends to the end.
void copy_quoted(const std::u32string& chars, std::size_t& pos, std::u32string& buffer,
                 char32_t quote);

// The first `$tag$` at or after `start`: whether there is one, and the position just after it.
std::pair<bool, std::size_t> find_dollar_close(const std::u32string& chars, std::size_t start,
                                               std::u32string_view tag);

// Whether the text holds anything but whitespace and comments.
bool has_executable_text(std::u32string_view text);
bool has_executable_text(std::string_view text);

}  // namespace marovent::db::sql_split
