#include "util/uuid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace marovent {
namespace {

TEST(Uuid, IsLowerCaseHyphenatedVersion4) {
  const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  for (int i = 0; i < 1000; ++i) {
    auto id = new_uuid_v4();
    ASSERT_TRUE(std::regex_match(id, shape)) << id;
    ASSERT_TRUE(is_uuid_v4_text(id)) << id;
  }
}

TEST(Uuid, DoesNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 20000; ++i) ASSERT_TRUE(seen.insert(new_uuid_v4()).second);
}

TEST(Uuid, RandomBitsVary) {
  // Every one of the 122 random bits takes both values over a few hundred identifiers; a
  // generator that fixed any of them (a stuck byte, a constant seed) would fail here.
  auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::vector<int> any_set(36, 0), all_set(36, 15);
  for (int i = 0; i < 400; ++i) {
    auto id = new_uuid_v4();
    for (std::size_t p = 0; p < id.size(); ++p) {
      if (id[p] == '-') continue;
      any_set[p] |= hex(id[p]);
      all_set[p] &= hex(id[p]);
    }
  }
  for (std::size_t p = 0; p < 36; ++p) {
    if (p == 8 || p == 13 || p == 18 || p == 23) continue;
    if (p == 14) {  // the version nibble
      EXPECT_EQ(any_set[p], 4);
      EXPECT_EQ(all_set[p], 4);
    } else if (p == 19) {  // the variant: 10xx
      EXPECT_EQ(any_set[p], 0xB);
      EXPECT_EQ(all_set[p], 0x8);
    } else {
      EXPECT_EQ(any_set[p], 0xF) << p;
      EXPECT_EQ(all_set[p], 0x0) << p;
    }
  }
}

TEST(Uuid, RecognisesOnlyItsOwnForm) {
  EXPECT_TRUE(is_uuid_v4_text("3f2b8c1e-9a4d-4e7f-b2c5-0d6e8f1a2b3c"));
  for (const char* bad : {
           "3F2B8C1E-9A4D-4E7F-B2C5-0D6E8F1A2B3C",  // upper case
           "3f2b8c1e-9a4d-1e7f-b2c5-0d6e8f1a2b3c",  // version 1
           "3f2b8c1e-9a4d-4e7f-c2c5-0d6e8f1a2b3c",  // wrong variant
           "3f2b8c1e9a4d4e7fb2c50d6e8f1a2b3c",      // no hyphens
           "3f2b8c1e-9a4d-4e7f-b2c5-0d6e8f1a2b3",   // short
           "3f2b8c1e-9a4d-4e7f-b2c5-0d6e8f1a2b3g",  // not hex
           "",
       })
    EXPECT_FALSE(is_uuid_v4_text(bad)) << bad;
}

}  // namespace
}  // namespace marovent
