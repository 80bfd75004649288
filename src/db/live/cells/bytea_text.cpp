/*
 * Converts between raw bytes and their hex text, one byte to two digits; parsing is strict and
 * gives all the bytes or nothing.
 */
#include "db/live/cells/bytea_text.hpp"

namespace marovent::db {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void append_bytea_text(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + 2 + 2 * bytes.size());
  out += "\\x";
  // Read as unsigned, since a negative char would index before the digit table. The byte 0x4A
  // gives "4a".
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
}

std::string bytea_text(std::string_view bytes) {
  std::string out;
  append_bytea_text(out, bytes);
  return out;
}

std::optional<std::string> parse_bytea_text(std::string_view text) {
  // The prefix is two characters long, so an even size means whole digit pairs. A bare "\x" passes
  // and gives an empty string, which is not the same as nothing.
  if (!text.starts_with("\\x") || text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve((text.size() - 2) / 2);
  for (std::size_t i = 2; i < text.size(); i += 2) {
    int high = hex_value(text[i]);
    int low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

}  // namespace marovent::db
