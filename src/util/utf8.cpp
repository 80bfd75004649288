/*
 * Checks, repairs, measures, cuts and converts UTF-8 text. utf8_step judges the bytes at one
 * position, and the functions that validate, repair, decode and trim move on by the length it
 * gives; that length is at least 1, so their loops end on any input. Counting and cutting look at
 * continuation bytes alone and do not ask whether the text is well-formed. Lower-casing repairs
 * the text first and leaves the rest to ICU.
 */
#include "util/utf8.hpp"

#include <unicode/ucasemap.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace marovent {

namespace {

// Continuation bytes have the form 10xxxxxx, so the top two bits decide: 0xA9 gives 0x80, while
// ASCII 0x41 gives 0x40 and the lead byte 0xC3 gives 0xC0.
bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (!is_continuation_byte(c)) ++count;
  return count;
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // For "aé" (61 C3 A9) and a limit of 2, the byte at 2 is the continuation A9, so the end moves
  // back to 1 and "a" is left.
  std::size_t end = max_bytes;
  // The byte at `end` is the first one left out; if it continues a character, that character
  // started inside the prefix and must go as well.
  while (end > 0 && is_continuation_byte(text[end])) --end;
  return text.substr(0, end);
}

std::string shorten_with_ellipsis(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  constexpr std::string_view kEllipsis = "...";
  // The sizes are unsigned, so a plain subtraction would wrap round for a limit below 3. Such a
  // limit keeps nothing of the text, and the result is the dots alone.
  std::size_t keep = max_bytes > kEllipsis.size() ? max_bytes - kEllipsis.size() : 0;
  std::string out(cut_at_char_boundary(text, keep));
  out += kEllipsis;
  return out;
}

std::string unicode_lower(std::string_view text) {
  // The repaired copy is also what the caller gets when ICU fails, so the result is well-formed
  // either way.
  std::string input;
  append_lossy_utf8(input, text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status),
                                                           &ucasemap_close);
  if (U_FAILURE(status)) return input;
  // A first guess with room to grow, since lower-casing can lengthen a text: 10 bytes get a buffer
  // of 19.
  std::string out(input.size() + input.size() / 2 + 4, '\0');
  auto lower = [&] {
    return ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                input.data(), static_cast<int32_t>(input.size()), &status);
  };
  auto length = lower();
  if (status == U_BUFFER_OVERFLOW_ERROR) {  // the reply tells the size needed
    // ICU functions return at once when the status passed in already holds an error, so the second
    // call would do nothing without this reset.
    status = U_ZERO_ERROR;
    out.resize(static_cast<std::size_t>(length));
    length = lower();
  }
  // A result that fills the buffer exactly leaves only a warning about the missing terminator,
  // which U_FAILURE does not count as a failure.
  if (U_FAILURE(status)) return input;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// `pos` must be below the text's size, as the lead byte is read without a check.
Utf8Step utf8_step(std::string_view text, std::size_t pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {1, true};
  std::size_t continuations;
  unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    // 80 to BF are continuations without a lead, C0 and C1 could only start overlong forms, and F5
    // to FF would lie beyond U+10FFFF.
    return {1, false};
  }
  for (std::size_t i = 1; i <= continuations; ++i) {
    if (pos + i >= text.size()) return {i, false};
    auto b = static_cast<unsigned char>(text[pos + i]);
    // The offending byte is not counted, so it is read afresh as a possible lead: E2 82 41 gives
    // length 2, and the next step finds "A".
    if (b < low || b > high) return {i, false};
    // The narrowed range holds for the first continuation byte only.
    low = 0x80;
    high = 0xBF;
  }
  return {continuations + 1, true};
}

bool is_valid_utf8(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t pos = 0;
  const std::size_t size = text.size();
  while (pos < size) {
    if (pos + 8 <= size) {
      std::uint64_t word;
      // Copied because the text need not be aligned for a 64-bit read. The mask is the same for
      // each byte, so byte order does not matter.
      std::memcpy(&word, text.data() + pos, sizeof word);
      if ((word & kHighBits) == 0) {
        pos += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    auto step = utf8_step(text, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

std::size_t append_lossy_char(std::string& out, std::string_view text, std::size_t pos) {
  auto step = utf8_step(text, pos);
  if (step.valid)
    out.append(text.substr(pos, step.length));
  else
    out += "\xEF\xBF\xBD";
  return step.length;
}

void append_lossy_utf8(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Runs of ASCII are copied at once.
    std::size_t run = pos;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    out.append(text.substr(pos, run - pos));
    pos = run;
    // append_lossy_char reads the byte at `pos`, so it must not be called at the end of the text.
    if (pos == text.size()) break;
    pos += append_lossy_char(out, text, pos);
  }
}

}  // namespace marovent

namespace marovent {

std::u32string decode_code_points(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is enough room.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++pos;
      continue;
    }
    auto step = utf8_step(text, pos);
    if (!step.valid) {
      out.push_back(U'\uFFFD');
    } else {
      // The shift leaves a mask for the lead's payload bits. For E2 82 AC it is 0x0F, so c starts
      // as 2, becomes 0x82 and then 0x20AC.
      char32_t c = lead & (0x7F >> step.length);
      for (std::size_t i = 1; i < step.length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
      out.push_back(c);
    }
    pos += step.length;
  }
  return out;
}

// The range of `c` decides the number of bytes, and each byte after the first carries six bits:
// U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace marovent

namespace marovent {
namespace {

// The code point of the well-formed character of `length` bytes at `pos`.
char32_t code_point_at(std::string_view text, std::size_t pos, std::size_t length) {
  auto lead = static_cast<unsigned char>(text[pos]);
  // The mask below suits multi-byte leads only; for one byte it would be 0x3F and turn "A" (0x41)
  // into 0x01.
  if (length == 1) return lead;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return c;
}

// The length of the white-space character that starts at `pos`, or 0 when none does.
std::size_t white_space_length(std::string_view text, std::size_t pos) {
  auto step = utf8_step(text, pos);
  // An ill-formed sequence has a length too, but it must give 0 here so that trimming stops at it.
  // Validity is tested first because code_point_at relies on it.
  if (!step.valid || !is_white_space(code_point_at(text, pos, step.length))) return 0;
  return step.length;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = white_space_length(text, begin);
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t lead = end - 1;  // back over continuation bytes to the character's first byte
    while (lead > begin && end - lead < 4 && is_continuation_byte(text[lead])) --lead;
    // The character must reach exactly to `end`. In 20 A0 the stray A0 leads back to the space,
    // whose length 1 is not 2, so both bytes stay.
    if (white_space_length(text, lead) != end - lead) break;
    end = lead;
  }
  return text.substr(begin, end - begin);
}

}  // namespace marovent
