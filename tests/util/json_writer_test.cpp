/*
 * Checks how JSON is written, from single numbers and strings up to whole documents. The append
 * functions and JsonWriter add to a string owned by the caller, while json_text returns a new one.
 * The tests fix the exact bytes of the output: number format, escapes, replacement of ill-formed
 * UTF-8, placing of commas and order of keys.
 */
#include "util/json_writer.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "util/utf8.hpp"

namespace marovent {
namespace {

std::string number_text(double v) {
  std::string out;
  append_json_number(out, v);
  return out;
}

std::string string_text(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

TEST(JsonNumber, ShortestRoundTripPlainInsideTheRangeElseExponent) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain notation runs from 1e-5 up to, but not including, 1e16, and always shows a fraction, so
  // 250 is written 250.0. Outside it the exponent form drops a needless .0, as in 1e16. The float
  // 0.1f widens to a double that is not 0.1, hence its long text. 9007199254740993 is 2^53 + 1,
  // which no double can hold, so the literal itself already rounds to ...992. JSON has no NaN or
  // infinity, so these become null.
  const Case cases[] = {
      {1.0, "1.0"},
      {250.0, "250.0"},
      {0.5, "0.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {9007199254740993.0, "9007199254740992.0"},
      {1e-5, "0.00001"},
      {9.99e-6, "9.99e-6"},
      {1.5e-7, "1.5e-7"},
      {1e20, "1e20"},
      {-1.25e100, "-1.25e100"},
      {123.456, "123.456"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
}

TEST(JsonNumber, ReadsBackToTheSameValue) {
  for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-9, 6.02214076e23, 4.9406564584124654e-324}) {
    auto text = number_text(v);
    // from_chars leaves its target unchanged when it fails, and 0 is not among the values, so text
    // that cannot be read fails the comparison too.
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(back, v) << text;
  }
}

TEST(JsonString, EscapesOnlyWhatJsonRequires) {
  struct Case {
    std::string input;
    std::string text;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain / text", R"("plain / text")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1f\x1b", 4), R"("\u0000\u0001\u001f\u001b")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(string_text(c.input), c.text) << c.text;
}

TEST(JsonString, IllFormedUtf8BecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string input;
    std::string text;
  };
  // One replacement stands for the longest run that could still have begun a valid character. F0
  // 9F 98 is such a run and gives one; ED may not be followed by A0, so ED A0 80 gives three. In
  // the first input the literal is split because the b would otherwise be taken as another hex
  // digit.
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a" + fffd + "b"},
      {"\xC3", fffd},                                   // cut short at the end
      {"\xC3(", fffd + "("},                            // cut short by ASCII
      {"\xF0\x9F\x98", fffd},                           // a 4-byte start counts as one
      {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
      {"\xC0\xAF", fffd + fffd},                        // an overlong slash
      {"\xE0\x80\x80", fffd + fffd + fffd},             // an overlong NUL
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\x80\x80", fffd + fffd},                        // stray continuations
  };
  for (const auto& c : cases) {
    EXPECT_EQ(string_text(c.input), "\"" + c.text + "\"");
    std::string lossy;
    // The plain function must give the same replacements as the JSON one, only without quotes.
    // None of the inputs holds a character that needs an escape, so one expected text serves both.
    append_lossy_utf8(lossy, c.input);
    EXPECT_EQ(lossy, c.text);
  }
}

TEST(JsonWriter, SeparatesElementsAndMembersAtEveryDepth) {
  std::string out;
  // The caller names a key before each value inside an object and closes what it opened; commas,
  // colons and brackets come from the writer. Empty containers are nested here to show that the
  // comma after them still appears.
  JsonWriter w(out);
  w.begin_array();
  w.integer(std::numeric_limits<std::int64_t>::min());
  w.unsigned_integer(std::numeric_limits<std::uint64_t>::max());
  w.begin_object();
  w.key("b");
  w.null();
  w.key("a");
  w.begin_array();
  w.end_array();
  w.key("c");
  w.begin_object();
  w.end_object();
  w.end_object();
  w.boolean(true);
  w.boolean(false);
  w.string("x");
  w.number(2.0);
  w.end_array();
  EXPECT_EQ(out, R"([-9223372036854775808,18446744073709551615,{"b":null,"a":[],"c":{}},)"
                 R"(true,false,"x",2.0])");
}

TEST(JsonWriter, WholeValuesComeWithKeysInByteOrder) {
  // Keys are added out of order on purpose. Bytes decide, not numbers or letter case: Z (5A) comes
  // before a, a10 before a9 because 1 is less than 9, and the key starting with C3 comes last. The
  // object inside the array is sorted in the same way.
  Json v = Json::object();
  v["a9"] = 1;
  v["a10"] = 2;
  v["\xC3\xA9"] = 3;
  v["z"] = Json::array({Json::object({{"y", 1}, {"X", 2}}), nullptr, 1.5, -3, "s"});
  v["Z"] = true;
  EXPECT_EQ(json_text(v),
            "{\"Z\":true,\"a10\":2,\"a9\":1,\"z\":[{\"X\":2,\"y\":1},null,1.5,-3,"
            "\"s\"],\"\xC3\xA9\":3}");
  EXPECT_EQ(json_text(Json()), "null");
  EXPECT_EQ(json_text(Json::object()), "{}");
}

TEST(JsonWriter, AKeyHeldTwiceIsWrittenOnceWithItsLaterValue) {
  // Only a value built member by member can hold a key twice; a document read never does.
  for (bool sorted : {true, false}) {
    Json v = Json::object();
    // Appending to the member list directly does not look for an equal key, which is how the
    // duplicate gets in. With z in front the members also start out of order, so the later value
    // must win whether or not they need sorting.
    auto& members = v.get_ref<Json::object_t&>();
    if (!sorted) members.emplace_back("z", 0);
    members.emplace_back("a", 1);
    members.emplace_back("a", 2);
    EXPECT_EQ(json_text(v), sorted ? R"({"a":2})" : R"({"a":2,"z":0})");
  }
}

}  // namespace
}  // namespace marovent
