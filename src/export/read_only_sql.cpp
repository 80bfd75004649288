#include "export/read_only_sql.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "util/utf8.hpp"

namespace marovent::exports {
namespace {

// The code point of a well-formed sequence of `length` bytes at `pos`.
char32_t decode(std::string_view text, std::size_t pos, std::size_t length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  if (length == 1) return byte(0);
  char32_t c = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return c;
}

// The position of the first character that is neither white space nor inside a comment.
std::size_t skip_blanks(std::string_view sql) {
  std::size_t pos = 0;
  while (pos < sql.size()) {
    if (sql.substr(pos, 2) == "--") {
      auto end = sql.find('\n', pos);
      if (end == std::string_view::npos) return sql.size();
      pos = end + 1;
      continue;
    }
    if (sql.substr(pos, 2) == "/*") {
      auto end = sql.find("*/", pos + 2);
      if (end == std::string_view::npos) return sql.size();
      pos = end + 2;
      continue;
    }
    auto step = utf8_step(sql, pos);
    if (!step.valid || !is_white_space(decode(sql, pos, step.length))) return pos;
    pos += step.length;
  }
  return pos;
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool is_read_only_sql(std::string_view sql) {
  static constexpr std::array<std::string_view, 8> kRefused = {
      "INSERT", "UPDATE", "DELETE", "DROP", "ALTER", "TRUNCATE", "CREATE", "REPLACE"};
  std::size_t start = skip_blanks(sql);
  std::string word;
  for (std::size_t pos = start; pos < sql.size() && is_ascii_letter(sql[pos]); ++pos) {
    word += static_cast<char>(sql[pos] & ~0x20);
  }
  for (auto refused : kRefused) {
    if (word == refused) return false;
  }
  return true;
}

}  // namespace marovent::exports
