#include "util/ascii.hpp"

#include <gtest/gtest.h>

namespace marovent {
namespace {

TEST(Ascii, ComparesIgnoringAsciiCaseOnly) {
  EXPECT_TRUE(ascii_iequals("SCHEMA", "schema"));
  EXPECT_TRUE(ascii_iequals("Yes", "yes"));
  EXPECT_FALSE(ascii_iequals("yes", "yes "));
  EXPECT_FALSE(ascii_iequals("\xC3\x89", "\xC3\xA9"));  // É and é differ outside ASCII
  EXPECT_FALSE(ascii_iequals("sch\xC4\xB0ma", "schima"));
}

}  // namespace
}  // namespace marovent
