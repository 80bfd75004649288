/*
 * Checks that a depth-limited parse accepts documents up to the given nesting, keeps keys in their
 * written order, and tells too deep from malformed. One table feeds outcome, which turns a value
 * or a refusal into comparable text.
 */
#include "util/json_bounded.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marovent {
namespace {

// An empty inner leaves bare brackets: nested(2, "") is [[]].
std::string nested(std::size_t levels, const std::string& inner = "1") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

std::string outcome(std::string_view text, std::size_t max_depth) {
  auto value = parse_json_bounded(text, max_depth);
  if (value) return value->dump();
  return value.error() == JsonTextRefusal::TooDeep ? "too deep" : "malformed";
}

TEST(JsonBounded, ValuesAsWrittenWithinTheDepth) {
  struct Case {
    std::string text;
    std::size_t max_depth;
    std::string expected;
  };
  // Depth counts open arrays and objects, empty ones too, so 7 passes at 0 and [] does not. The
  // deep text ending in x is too deep, not malformed: the limit is met before the stray character.
  const Case cases[] = {
      {R"({"b":1,"a":[2,{"c":null}]})", 3, R"({"b":1,"a":[2,{"c":null}]})"},
      {R"({"a":1,"a":2})", 1, R"({"a":2})"},
      {R"( "text" )", 0, R"("text")"},
      {"7", 0, "7"},
      {"[]", 0, "too deep"},
      {nested(3), 3, "[[[1]]]"},
      {nested(4), 3, "too deep"},
      {R"({"a":[{"b":[]}]})", 4, R"({"a":[{"b":[]}]})"},
      {R"({"a":[{"b":[]}]})", 3, "too deep"},
      // Far past any stack: refused, not built.
      {nested(1'000'000), 1024, "too deep"},
      {nested(1'000'000, "") + "x", 1024, "too deep"},
      {"", 8, "malformed"},
      {"[1,]", 8, "malformed"},
      {"{\"a\":1} x", 8, "malformed"},
      {nested(10, "") + "]", 64, "malformed"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(c.text, c.max_depth), c.expected) << c.text.substr(0, 40);
}

}  // namespace
}  // namespace marovent
