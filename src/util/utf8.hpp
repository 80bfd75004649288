#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace marovent {

// Number of Unicode code points: the "characters" that length limits speak of. Bytes that are
// not well-formed UTF-8 still count one per lead byte, so a count never fails.
std::size_t code_point_count(std::string_view text);

// The longest prefix of at most `max_bytes` bytes that does not end inside a character.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes);

// One step through a text that may not be well-formed UTF-8 (RFC 3629): the character that starts
// at `pos`, or, when none does, the ill-formed bytes to replace by one U+FFFD (the longest start
// of a valid sequence, at least one byte, as Unicode recommends).
struct Utf8Step {
  std::size_t length;
  bool valid;
};
Utf8Step utf8_step(std::string_view text, std::size_t pos);

// Whether the whole text is well-formed UTF-8. Runs of ASCII are checked eight bytes at a time,
// so that a text of gigabytes takes a fraction of a second.
bool is_valid_utf8(std::string_view text);

// Appends the character at `pos`, or U+FFFD for the ill-formed bytes there; returns how many
// bytes it stood for.
std::size_t append_lossy_char(std::string& out, std::string_view text, std::size_t pos);

// Appends `text` with every ill-formed sequence replaced by U+FFFD.
void append_lossy_utf8(std::string& out, std::string_view text);

// The text as code points; each ill-formed sequence becomes one U+FFFD.
std::u32string decode_code_points(std::string_view text);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t c);

// `text` without White_Space characters at either end. Ill-formed bytes are not white space,
// so they stay where they are.
std::string_view trim_white_space(std::string_view text);

// `text` itself when it has at most `max_bytes` bytes; otherwise its prefix of at most
// `max_bytes - 3` bytes, cut on a character boundary, followed by "...".
std::string shorten_with_ellipsis(std::string_view text, std::size_t max_bytes);

// Full Unicode lower-casing, independent of any locale: a character may become several ("İ" is
// "i" and a combining dot), and a final sigma is written as one. Ill-formed bytes become U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace marovent
