/*
 * Decodes base64 strictly in one pass, gathering six bits per character and giving out a byte
 * whenever eight are there.
 */
#include "shell/plugins/base64.hpp"

#include <array>

#include <fmt/format.h>

namespace marovent::shell {

namespace {

constexpr int kInvalid = -1;

constexpr std::array<int, 256> make_table() {
  std::array<int, 256> table{};
  table.fill(kInvalid);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  return table;
}

constexpr auto kTable = make_table();

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  std::size_t end = text.size();
  std::size_t padding = 0;
  // At most two signs are taken off; a third stays in the text and fails as an unexpected
  // character.
  while (end > 0 && text[end - 1] == '=' && padding < 2) {
    --end;
    ++padding;
  }
  // Padding, when present, must complete the last group of four.
  if (padding > 0 && text.size() % 4 != 0)
    return fail(std::string("invalid base64: wrong padding"));
  std::string out;
  out.reserve(end / 4 * 3 + 2);
  unsigned bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < end; ++i) {
    int value = kTable[static_cast<unsigned char>(text[i])];
    if (value == kInvalid)
      return fail(fmt::format("invalid base64: unexpected character at position {}", i));
    // For "QQ==", 16 and 16 make 1040 in 12 bits; shifted right by 4 that gives 65, "A", and the
    // four bits left are zero. "QR==" leaves a 1 there and is refused below. Older bits shifted
    // out at the top were given out already.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  // One character past a full group brings six bits, too few for a byte.
  if (end % 4 == 1) return fail(std::string("invalid base64: the text ends inside a byte"));
  // The bits left over must be zero, or the text was not written by an encoder.
  if ((bits & ((1u << count) - 1)) != 0)
    return fail(std::string("invalid base64: the last character carries extra bits"));
  return out;
}

}  // namespace marovent::shell
