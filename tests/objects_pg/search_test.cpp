/*
 * Runs the search_objects command against a live PostgreSQL database and compares the whole JSON
 * reply, so order and repeated entries count as much as membership. The tests create no objects:
 * they rely on the schemas insp, insp_ext, insp_wild, insp_many and insp_empty having exactly the
 * expected content, and an object added there can change several expected lists.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "inspection_app.hpp"

namespace marovent {
namespace {

class PgSearch : public PgInspectionTest {
 protected:
  Json search(const std::string& schema, const std::string& query) {
    return ok("search_objects", args({{"schema", schema}, {"query", query}}));
  }
  static Json hit(const char* name, const char* schema, const char* type) {
    return {{"name", name}, {"schema", schema}, {"object_type", type}};
  }
};

// The reply is sorted by object_type and then by name. The same name may come back under two
// kinds: orders_code_key is listed once as a CONSTRAINT and once as an INDEX.
TEST_F(PgSearch, EveryKindByKindThenNameIgnoringCase) {
  // Primary and foreign keys only through their index and table.
  const Json expected{
      hit("orders_code_key", "insp", "CONSTRAINT"),
      hit("orders_no_overlap", "insp", "CONSTRAINT"),
      hit("lines_order_idx", "insp", "INDEX"),
      hit("orders_code_key", "insp", "INDEX"),
      hit("orders_no_overlap", "insp", "INDEX"),
      hit("orders_pkey", "insp", "INDEX"),
      hit("order_count", "insp", "MATERIALIZED VIEW"),
      hit("reset_orders", "insp", "PROCEDURE"),
      hit("orders_id_seq", "insp", "SEQUENCE"),
      hit("orders", "insp", "TABLE"),
      hit("order_codes", "insp", "VIEW"),
  };
  for (const char* text : {"order", "ORDER", "OrDeR"}) EXPECT_EQ(search("insp", text), expected);
  // Two triggers share the name audit. An entry carries no table, so the two are identical, and
  // neither may be dropped as a duplicate.
  EXPECT_EQ(search("insp", "Audit"),
            (Json{hit("audit_row", "insp", "FUNCTION"), hit("audit", "insp", "TRIGGER"),
                  hit("audit", "insp", "TRIGGER")}));
  EXPECT_EQ(search("insp", "lett"), Json{hit("letters", "insp", "ENUM")});
  // Functions that the citext extension installs can match the text too, so only the extension's
  // own entry is counted.
  Json ext = search("insp_ext", "CITEXT");
  EXPECT_EQ(std::ranges::count(ext, hit("citext", "insp_ext", "EXTENSION")), 1) << ext;
  EXPECT_EQ(search("insp", "fkey"), Json::array());
  // An aggregate is a function, as psql's \df lists it.
  EXPECT_EQ(search("insp", "agg"), Json{hit("agg", "insp", "FUNCTION")});
  // The schema is compared exactly.
  EXPECT_EQ(search("INSP", "order"), Json::array());
  EXPECT_EQ(search("insp ", "order"), Json::array());
}

// In a LIKE pattern % matches any run of characters and _ any single one. Unescaped, "%" would
// return a_b and MiXed besides 100%.
TEST_F(PgSearch, WildcardCharactersAreLiteral) {
  EXPECT_EQ(search("insp_wild", "%"), Json{hit("100%", "insp_wild", "TABLE")});
  EXPECT_EQ(search("insp_wild", "_"), Json{hit("a_b", "insp_wild", "TABLE")});
  EXPECT_EQ(search("insp_wild", "a_b"), Json{hit("a_b", "insp_wild", "TABLE")});
  EXPECT_EQ(search("insp_wild", "mixed"), Json{hit("MiXed", "insp_wild", "TABLE")});
  EXPECT_EQ(search("insp_wild", "'; SELECT 1 --"), Json::array());
}

TEST_F(PgSearch, AtMostTheFirstHundredInKindOrder) {
  // The padding to three digits makes name order equal number order (many_099 before many_100), so
  // the loop builds the list already sorted.
  Json first100 = Json::array();
  for (int i = 1; i <= 100; ++i)
    first100.push_back(hit(fmt::format("many_{:03}", i).c_str(), "insp_many", "CONSTRAINT"));
  // 150 checks and a table match the empty text; checks come first.
  EXPECT_EQ(search("insp_many", ""), first100);
  EXPECT_EQ(search("insp_many", "MANY"), first100);
  // The limit cuts this table off the empty search; a narrower text brings it back.
  EXPECT_EQ(search("insp_many", "wide"), Json{hit("wide", "insp_many", "TABLE")});
  EXPECT_EQ(search("insp_empty", ""), Json::array());
}

}  // namespace
}  // namespace marovent
