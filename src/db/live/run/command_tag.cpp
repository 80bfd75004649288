/*
 * Finds the last word of a command tag by scanning back over white space, then accepts it only if
 * the whole word is a signed 64-bit number.
 */
#include "db/live/run/command_tag.hpp"

#include <charconv>

#include "util/sql/lexer.hpp"
#include "util/sql/split.hpp"
#include "util/utf8.hpp"

namespace marovent::db {

std::optional<std::int64_t> affected_from_tag(std::string_view tag) {
  const std::u32string chars = decode_code_points(tag);
  std::size_t end = chars.size();
  while (end > 0 && sql::is_white_space(chars[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && !sql::is_white_space(chars[begin - 1])) --begin;
  if (begin == end) return std::nullopt;
  std::string word;
  for (std::size_t i = begin; i < end; ++i) {
    if (chars[i] > 0x7F) return std::nullopt;
    word.push_back(static_cast<char>(chars[i]));
  }
  // from_chars takes a minus but no plus.
  std::string_view digits = word;
  // Dropping the plus must not let a second sign through: "+-3" would otherwise read as -3.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return std::nullopt;
  }
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Trailing characters ("12a"), an empty number and an overflow all give none.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace marovent::db
