#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/json.hpp"

namespace marovent::test_support {

// The values of the table every engine's LIKE test fills, in the order of their keys 1 to 5.
inline const std::vector<std::string> kPatternValues{"a%b", "a_b", "a\\b", "axb", "ab"};

// The LIKE operators match a value as it is written: "%", "_" and "\" are no patterns. Each case
// gives the values (of kPatternValues) that an operator and a value find.
struct PatternCase {
  const char* op;
  const char* value;
  std::vector<std::string> matches;
};

inline const std::vector<PatternCase>& pattern_cases() {
  static const std::vector<PatternCase> cases{
      {"contains", "%", {"a%b"}},
      {"contains", "_", {"a_b"}},
      {"contains", "\\", {"a\\b"}},
      {"starts", "a%", {"a%b"}},
      {"ends", "_b", {"a_b"}},
      {"contains", "x", {"axb"}},
      {"contains", "\\%", {}},
      // Each engine's LIKE (ILIKE on PostgreSQL) ignores the case of ASCII letters.
      {"starts", "A", kPatternValues},
  };
  return cases;
}

// Runs every case through `filtered`, which gives the values a page with that one filter rule
// shows, in key order.
inline void expect_pattern_cases(
    const std::function<std::vector<std::string>(const Json& filter_rule)>& filtered) {
  for (const auto& c : pattern_cases()) {
    SCOPED_TRACE(std::string(c.op) + " " + c.value);
    Json rule{{"id", "f"}, {"column", "v"}, {"operator", c.op}, {"value", c.value}};
    EXPECT_EQ(filtered(rule), c.matches);
  }
}

}  // namespace marovent::test_support
