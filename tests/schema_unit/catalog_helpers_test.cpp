/*
 * Checks three pure string helpers: one splits a list of column expressions, one quotes a MySQL
 * schema and object name, and one spots generated columns from their extra text. No database is
 * opened; literals go in and the results are compared.
 */
#include <gtest/gtest.h>

#include "db/dialect/mysql/generated.hpp"
#include "db/dialect/mysql/qualified.hpp"
#include "db/schema/lists/pg_object_lists.hpp"

namespace marovent {
namespace {

TEST(SplitColumnsCsv, SplitsAtCommasOutsideParentheses) {
  using V = std::vector<std::string>;
  struct Case {
    const char* input;
    V items;
  };
  // Pieces are trimmed. An empty piece is kept at the front or in the middle but dropped at the
  // end, so ",a" and "a, b," both give two items.
  std::vector<Case> cases{
      {"a, b", {"a", "b"}},
      {"lower(a), coalesce(b, c)", {"lower(a)", "coalesce(b, c)"}},
      {"a,,b", {"a", "", "b"}},
      {"a, b,", {"a", "b"}},
      {"   \t ", {}},
      {"", {}},
      {"f(a,b), c", {"f(a,b)", "c"}},
      // Below depth 0 no comma splits.
      {"a), b", {"a), b"}},
      {"  x  ", {"x"}},
      {",a", {"", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(db::split_columns_csv(c.input), c.items) << c.input;
}

TEST(Qualified, QuotesBothNamesDoublingBackticks) {
  EXPECT_EQ(db::qualified("shop", "items"), "`shop`.`items`");
  EXPECT_EQ(db::qualified("s", "a`b"), "`s`.`a``b`");
  // The backticks inside the name are doubled, so a name shaped like two quoted parts stays one
  // identifier.
  EXPECT_EQ(db::qualified("x`.`y", "t"), "`x``.``y`.`t`");
  EXPECT_EQ(db::qualified("", ""), "``.``");
}

TEST(MySqlExtra, GeneratedInAnyLetterCaseWhateverElseItSays) {
  struct Case {
    const char* extra;
    bool generated;
  };
  // The whole word must be present: "GENERATE" without its last letter does not count.
  std::vector<Case> cases{
      {"VIRTUAL GENERATED", true},
      {"STORED GENERATED", true},
      {"STORED GENERATED INVISIBLE", true},
      {"virtual generated", true},
      {"Generated", true},
      {"auto_increment", false},
      {"", false},
      {"GENERATE", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(db::mysql_extra_is_generated(c.extra), c.generated) << c.extra;
}

}  // namespace
}  // namespace marovent
