/*
 * Checks the JSON text parser: the tree it builds, the positions it records and the error texts it
 * returns. Positions are line and column, both counted from 1, and an end names the last character
 * of a token, not the one after it. The tests go from a small document with known positions,
 * through single scalars, to malformed input, where the message and its position are compared as
 * one string. The last test covers the nesting limit.
 */
#include "util/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marovent {
namespace {

TEST(JsonText, KeepsDuplicateKeysAndWhereEachValueStandsInCharacters) {
  // Line 2 holds a two-byte character before the second member: columns count it once.
  const std::string text = "{\"a\": 1,\n  \"\xC3\xA9\": [true, null],\n  \"a\": \"x\"\n}";
  auto parsed = parse_json_text(text);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_TRUE(parsed->is_object());
  // Both "a" members are kept in the tree, so the count is 3; only the conversion by to_json at
  // the end of this test folds them into one.
  ASSERT_EQ(parsed->members.size(), 3u);
  EXPECT_EQ(parsed->start, (TextPosition{1, 1}));
  EXPECT_EQ(parsed->end, (TextPosition{4, 1}));

  const auto& first = parsed->members[0];
  EXPECT_EQ(first.key, "a");
  // In {"a": 1, the closing quote of the key is the 4th character and the digit the 7th. The
  // indexing below relies on the size check above having passed.
  EXPECT_EQ(first.key_end, (TextPosition{1, 4}));
  EXPECT_EQ(first.value.end, (TextPosition{1, 7}));

  const auto& second = parsed->members[1];
  EXPECT_EQ(second.key, "\xC3\xA9");
  EXPECT_EQ(second.key_end, (TextPosition{2, 5}));
  EXPECT_EQ(second.value.start, (TextPosition{2, 8}));
  EXPECT_EQ(second.value.end, (TextPosition{2, 19}));
  ASSERT_EQ(second.value.elements.size(), 2u);
  EXPECT_EQ(second.value.elements[1].start, (TextPosition{2, 15}));

  EXPECT_EQ(parsed->members[2].key, "a");
  EXPECT_EQ(parsed->members[2].key_end, (TextPosition{3, 5}));
  // As Json, the later of two equal keys counts.
  EXPECT_EQ(to_json(*parsed), Json::parse(R"({"a":"x","é":[true,null]})"));
}

TEST(JsonText, ReadsScalarsExactly) {
  struct Case {
    const char* text;
    Json expected;
  };
  const Case cases[] = {
      {"0", Json(0u)},
      {"-0", Json(0)},
      {"-9223372036854775808", Json(INT64_MIN)},
      {"18446744073709551615", Json(UINT64_MAX)},
      {"18446744073709551616", Json(18446744073709551616.0)},  // beyond 64 bits: a float
      {"1.5e2", Json(150.0)},
      {"5.0", Json(5.0)},
      {"-2.5E-3", Json(-0.0025)},
      {"1e-400", Json(0.0)},
      {R"("a\"\\\/\b\f\n\r\t")", Json("a\"\\/\b\f\n\r\t")},
      {R"("\u00e9\u65E5")", Json("\xC3\xA9\xE6\x97\xA5")},
      {R"("\ud83d\ude00")", Json("\xF0\x9F\x98\x80")},
      {"\"\xF0\x9F\x98\x80\"", Json("\xF0\x9F\x98\x80")},
      {" \t\r\n true \n", Json(true)},
      {"null", Json(nullptr)},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_text(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->scalar, c.expected) << c.text;
    // The type is compared as well as the value, so a number read into the wrong class fails here
    // even if the two compare as equal.
    EXPECT_EQ(parsed->scalar.type(), c.expected.type()) << c.text;
  }
  // Integers keep their signedness class as the bridge's parser gives it.
  EXPECT_TRUE(parse_json_text("5")->scalar.is_number_unsigned());
  EXPECT_FALSE(parse_json_text("-5")->scalar.is_number_unsigned());
}

TEST(JsonText, SyntaxErrorsSayWhatAndWhere) {
  struct Case {
    std::string text;
    const char* error;
  };
  // At the end of the input the position is that of the last character read, which gives column 0
  // for empty text or just after a newline. Otherwise it names the character that broke the rule:
  // in [1,] that is the bracket at 4, not the comma. A lone surrogate is reported at its last hex
  // digit, and ill-formed UTF-8 at the character position where the bad sequence begins.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n", "EOF while parsing a value at line 2 column 0"},
      {"x", "expected value at line 1 column 1"},
      {R"({"name":"a",})", "trailing comma at line 1 column 13"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"name" "a"})", "expected `:` at line 1 column 9"},
      {R"({"name":"a" "b"})", "expected `,` or `}` at line 1 column 13"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{name:1}", "key must be a string at line 1 column 2"},
      {R"({"a":1} x)", "trailing characters at line 1 column 9"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected value at line 1 column 4"},
      {R"("a\qb")", "invalid escape at line 1 column 4"},
      {R"("\u12g4")", "invalid escape at line 1 column 6"},
      {R"("\ud800")", "lone surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "lone surrogate in hex escape at line 1 column 13"},
      {R"("\udc00")", "lone surrogate in hex escape at line 1 column 7"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {"\"\xFF\"", "invalid UTF-8 at line 1 column 2"},
      {"\"\xC3\"", "invalid UTF-8 at line 1 column 2"},
      {"\"\xC0\xAF\"", "invalid UTF-8 at line 1 column 2"},      // overlong '/'
      {"\"\xED\xA0\x80\"", "invalid UTF-8 at line 1 column 2"},  // an encoded surrogate
      {"\"\xC3\xA9\xFF\"", "invalid UTF-8 at line 1 column 3"},
      {"{\n  \"a\": [1,\n   2,,\n]}", "expected value at line 3 column 6"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_text(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

TEST(JsonText, RefusesNestingDeeperThan128) {
  // 128 open levels are still accepted; the limit is passed by the 129th bracket, hence column 129
  // below.
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse_json_text(ok));
  // The brackets are never closed, so the limit has to be noticed on the way in, before the end of
  // the text could give an EOF error.
  std::string deep = std::string(100000, '[');
  auto parsed = parse_json_text(deep);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "recursion limit exceeded at line 1 column 129");
  std::string objects;
  for (int i = 0; i < 200; ++i) objects += "{\"a\":";
  // Each level adds the five characters {"a": so the 129th brace stands at 128 * 5 + 1 = 641.
  // Objects and arrays share the same limit.
  EXPECT_EQ(parse_json_text(objects).error(), "recursion limit exceeded at line 1 column 641");
}

}  // namespace
}  // namespace marovent
