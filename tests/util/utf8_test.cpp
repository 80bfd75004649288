#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marovent {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(Utf8, CountsCodePointsNotBytes) {
  struct Case {
    std::string text;
    std::size_t code_points;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xC3\xA9", 1},                     // é, two bytes
      {"\xE6\x97\xA5\xE6\x9C\xAC", 2},     // 日本, three bytes each
      {"\xF0\x9F\x98\x80", 1},             // 😀, four bytes
      {"a\xC3\xA9z\xF0\x9F\x98\x80 ", 5},  // mixed
      {repeat("\xC3\xA9", 100), 100},      // a 100-character name of 200 bytes
      {"\xFF\xFE", 2},                     // stray bytes count one each
  };
  for (const auto& c : cases) EXPECT_EQ(code_point_count(c.text), c.code_points) << c.text;
}

TEST(Utf8, ValidityOfWholeTexts) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool valid;
  };
  // The ill-formed byte in each place of an eight-byte word and after a long ASCII run.
  const Case cases[] = {
      {"", true},
      {"plain ascii, longer than one word of eight", true},
      {"a\0b"s, true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {repeat("x", 64) + "\xF4\x8F\xBF\xBF", true},
      {"\xFF", false},
      {"abcdefg\xC3", false},
      {"abcdefgh\x80", false},
      {repeat("x", 61) + "\xE2\x82", false},
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"caf\xE9!", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(Utf8, CutsNeverSplitACharacter) {
  struct Case {
    std::string text;
    std::size_t max_bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"a\xC3\xA9", 2, "a"},  // the cut would fall inside é
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xF0\x9F\x98\x80x", 3, ""},  // inside the emoji: nothing of it stays
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 5, "\xE6\x97\xA5"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cut_at_char_boundary(c.text, c.max_bytes), c.expected)
        << c.text << " to " << c.max_bytes;
}

TEST(Utf8, ShortensLongTextsTo397BytesAndAnEllipsis) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string ascii_400 = repeat("x", 400);
  const std::string two_byte_400 = repeat("\xC3\xA9", 200);
  const Case cases[] = {
      {ascii_400, ascii_400},                                        // exactly the limit: unchanged
      {ascii_400 + "y", repeat("x", 397) + "..."},                   // one byte over
      {two_byte_400, two_byte_400},                                  // 400 bytes of é
      {two_byte_400 + "\xC3\xA9", repeat("\xC3\xA9", 198) + "..."},  // 397 would split an é
      {"a" + two_byte_400, "a" + repeat("\xC3\xA9", 198) + "..."},   // 397 falls on a boundary
  };
  for (const auto& c : cases) {
    auto out = shorten_with_ellipsis(c.text, 400);
    EXPECT_EQ(out, c.expected);
    EXPECT_LE(out.size(), 400u);
  }
  EXPECT_EQ(shorten_with_ellipsis(repeat("z", 301), 300), repeat("z", 297) + "...");
}

TEST(Utf8, LowerCasesEveryScriptFully) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"MATERIALIZED VIEW", "materialized view"},
      {"", ""},
      {"\xC3\x89NUM", "\xC3\xA9num"},                            // É
      {"\xC4\xB0", "i\xCC\x87"},                                 // İ becomes i and a combining dot
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},  // ΣΑΣ: the last sigma is final
      {"\xE2\x84\xAA", "k"},                                     // the Kelvin sign
      {"\xC8\xBA", "\xE2\xB1\xA5"},                              // Ⱥ: two bytes become three
      {"a\xFF", "a\xEF\xBF\xBD"},                                // ill-formed: U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.text), c.expected) << c.text;
  EXPECT_EQ(unicode_lower(repeat("\xC8\xBA", 1000)), repeat("\xE2\xB1\xA5", 1000));
}

TEST(Utf8, WhiteSpaceIsTheUnicodeSet) {
  const char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                             0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : spaces) EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  // Neighbours of the set, and format characters that look blank but are not White_Space.
  const char32_t others[] = {0x08,   0x0E,   0x1F,   0x21,   0x84,   0x86,   0x9F,   0xA1,
                             0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x1FFF, 0x3001, U'a'};
  for (char32_t c : others) EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
}

TEST(Utf8, TrimsWhiteSpaceFromBothEndsOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"\t", ""},
      {" a b ", "a b"},
      {"\r\n int \v\f", "int"},
      {"\xC2\xA0x\xC2\xA0", "x"},                      // no-break space
      {"\xE3\x80\x80\xE2\x80\xA8y\xE2\x81\x9F", "y"},  // ideographic space, line separator
      {"\xC2\x85z\xE1\x9A\x80", "z"},                  // next line, ogham space mark
      {"\xE2\x80\x8Bw", "\xE2\x80\x8Bw"},              // zero width space stays
      {"\xEF\xBB\xBFv", "\xEF\xBB\xBFv"},              // byte order mark stays
      {" \xC3\xA9 ", "\xC3\xA9"},
      {" \xFF ", "\xFF"},    // ill-formed bytes are not white space
      {"\xA0 x", "\xA0 x"},  // a stray continuation byte either
      {"x \xC2", "x \xC2"},  // a cut character at the end either
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace marovent
