/*
 * Writes random version-4 UUIDs and recognises text of the same form. Both directions take the
 * hyphen positions from one table, so the writer and the check agree on the layout.
 */
#include "util/uuid.hpp"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace marovent {

namespace {

constexpr std::array<std::size_t, 4> kHyphenAt = {8, 13, 18, 23};
constexpr char kHexDigits[] = "0123456789abcdef";

bool is_hyphen_position(std::size_t i) {
  for (auto h : kHyphenAt)
    if (h == i) return true;
  return false;
}

}  // namespace

std::string new_uuid_v4() {
  std::array<unsigned char, 16> bytes{};
  // Failure means the system has no entropy to give; no identifier can be made then.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("the random number generator failed");
  // The high half of byte 6 becomes character 14 of the text: 0xA7 turns into 0x47 and is written
  // "47".
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  // With the top two bits set to 10, character 19 is one of 8, 9, a and b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The position is that of the text so far, earlier hyphens included.
    if (is_hyphen_position(out.size())) out += '-';
    out += kHexDigits[bytes[i] >> 4];
    out += kHexDigits[bytes[i] & 0x0F];
  }
  return out;
}

bool is_uuid_v4_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (is_hyphen_position(i)) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // The length check above keeps both indexes in range, and upper-case digits have already been
  // refused.
  char variant = text[19];
  return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

}  // namespace marovent
