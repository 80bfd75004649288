#include "shell/ascii_reply.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "util/utf8.hpp"

namespace marovent::shell {

namespace {

bool is_ascii(char byte) {
  return static_cast<unsigned char>(byte) < 0x80;
}

// The code point of the well-formed sequence `bytes`.
char32_t code_point(std::string_view bytes) {
  // Indexed by sequence length, to strip the length marker from the lead byte. For C3 BC the lead
  // leaves 3, and (3 << 6) | 0x3C gives U+00FC.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(bytes[0]) & kLeadBits[bytes.size()];
  for (std::size_t i = 1; i < bytes.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return c;
}

void append_escape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[] = {'\\',
                         'u',
                         kHex[(unit >> 12) & 0xF],
                         kHex[(unit >> 8) & 0xF],
                         kHex[(unit >> 4) & 0xF],
                         kHex[unit & 0xF]};
  out.append(escape, sizeof escape);
}

}  // namespace

std::string ascii_json_text(std::string json_text) {
  const std::string_view text = json_text;
  auto first = std::ranges::find_if_not(text, is_ascii);
  if (first == text.end()) return json_text;

  // The page's string as it is takes two bytes a UTF-16 unit; escaped, one byte a character of
  // ASCII, six a character of the Basic Multilingual Plane and twelve one beyond (a pair).
  std::size_t ascii = 0, basic = 0, beyond = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (is_ascii(text[at])) {
      ++ascii;
      ++at;
      continue;
    }
    auto step = utf8_step(text, at);
    if (!step.valid) return json_text;
    (step.length == 4 ? beyond : basic) += 1;
    at += step.length;
  }
  const std::size_t as_it_is = 2 * (ascii + basic + 2 * beyond);
  const std::size_t escaped = ascii + 6 * basic + 12 * beyond;
  // Nine ASCII characters and one "ü" take 20 bytes as they are and 15 escaped, so they are
  // escaped; with four ASCII characters it is 10 against 10 and the text stays.
  if (escaped >= as_it_is) return json_text;

  std::string out;
  out.reserve(escaped);
  for (std::size_t at = 0; at < text.size();) {
    auto run =
        std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), is_ascii);
    std::size_t run_end = static_cast<std::size_t>(run - text.begin());
    out.append(text.substr(at, run_end - at));
    at = run_end;
    if (at == text.size()) break;
    auto length = utf8_step(text, at).length;
    char32_t c = code_point(text.substr(at, length));
    if (c >= 0x10000) {
      // JSON escapes hold 16 bits, so this becomes a surrogate pair: U+1F600 leaves 0xF600, whose
      // upper bits give D83D and lower ten DE00.
      c -= 0x10000;
      append_escape(out, 0xD800 + (c >> 10));
      append_escape(out, 0xDC00 + (c & 0x3FF));
    } else {
      append_escape(out, c);
    }
    at += length;
  }
  return out;
}

}  // namespace marovent::shell
