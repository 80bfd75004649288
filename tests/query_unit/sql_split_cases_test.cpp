/*
 * Runs the dialect-aware splitter and statement_kind over a JSON table of cases read from the
 * fixtures directory. For each case the expected texts and kinds are gathered first, then the
 * script is cut and each piece classified, and the two pairs of lists are compared whole, so a
 * missing, extra or reordered statement fails.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/source_tree.hpp"
#include "db/live/run/statement_kind.hpp"
#include "util/sql/split.hpp"

namespace marovent::db {
namespace {

// The case table the interface's splitter is tested against as well, so the two agree.
TEST(SqlSplitCases, EachDialectCutsAsItsOwnClient) {
  std::ifstream in(marovent::test_support::fixtures_dir() + "/sql_split_cases.json");
  ASSERT_TRUE(in) << "sql_split_cases.json";
  auto table = nlohmann::json::parse(in);
  // Without this check an empty table would let the loop run zero times and the test pass.
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& c : table["cases"]) {
    auto dialect = sql::dialect_from_name(c["dialect"].get<std::string>());
    // Stops at an unknown dialect name, since the optional is dereferenced below.
    ASSERT_TRUE(dialect) << c["dialect"];
    auto text = c["text"].get<std::string>();
    std::vector<std::string> texts, kinds, expected_texts, expected_kinds;
    for (const auto& s : c["statements"]) {
      expected_texts.push_back(s["text"].get<std::string>());
      expected_kinds.push_back(s["kind"].get<std::string>());
    }
    for (const auto& s : sql::split_statements(text, *dialect)) {
      texts.push_back(s);
      kinds.emplace_back(statement_kind(s, *dialect));
    }
    EXPECT_EQ(texts, expected_texts) << c["name"] << " (" << c["dialect"] << "): " << text;
    EXPECT_EQ(kinds, expected_kinds) << c["name"] << " (" << c["dialect"] << ")";
  }
}

}  // namespace
}  // namespace marovent::db
