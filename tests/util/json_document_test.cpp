/*
 * Checks the parser that turns JSON text into a value with sorted keys. Accepted texts are parsed
 * and written back through json_text, so the output shows both the key order and which repeat was
 * kept; malformed texts and ones nested too deeply must give no value.
 */
#include "util/json_document.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/json_writer.hpp"

namespace marovent {
namespace {

TEST(JsonDocument, ObjectsHoldTheirKeysInByteOrderAndTheLastRepeatWins) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Bytes decide the order: Z comes before z, a10 before a9, and é, whose UTF-8 starts with 0xC3,
  // after z.
  const Case cases[] = {
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a":1,"b":0,"a":{"z":1,"Z":2,"z":3}})", R"({"a":{"Z":2,"z":3},"b":0})"},
      {R"([{"a9":0,"a10":1}, [], {}])", R"([{"a10":1,"a9":0},[],{}])"},
      {R"({"é":1,"z":2})", R"({"z":2,"é":1})"},
      {R"( "text" )", R"("text")"},
      {"-12", "-12"},
      {"18446744073709551615", "18446744073709551615"},
      {"1.5e300", "1.5e300"},
      {"null", "null"},
  };
  for (const auto& c : cases) {
    auto value = parse_json_document(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(json_text(*value), c.expected) << c.text;
  }
}

TEST(JsonDocument, AnythingButOneDocumentIsRefused) {
  for (const char* text : {"", "{", "[1,]", "{\"a\":1} x", "'a'", "{\"a\" 1}", "\"\xFF\""})
    EXPECT_FALSE(parse_json_document(text)) << text;
}

TEST(JsonDocument, NestingIsBounded) {
  // Alternates objects and arrays, so both count toward the depth: nested(2) is {"k":[]}.
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "[" : "{\"k\":";
    for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "]" : "}";
    return text;
  };
  auto deepest = parse_json_document(nested(kMaxJsonDocumentDepth));
  ASSERT_TRUE(deepest);
  EXPECT_EQ(json_text(*deepest), nested(kMaxJsonDocumentDepth));
  EXPECT_FALSE(parse_json_document(nested(kMaxJsonDocumentDepth + 1)));
  EXPECT_FALSE(parse_json_document(std::string(100'000, '[') + std::string(100'000, ']')));
}

}  // namespace
}  // namespace marovent
