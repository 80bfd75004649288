/*
 * Checks the catalog queries behind object inspection as plain text and parameters, without a
 * database, together with the maintenance keywords. An unsupported kind shows as an empty string
 * from pg_object_oid_query and as an empty result from pg_object_ddl_lookup, and callers have to
 * tell these from a real query.
 */
#include "db/schema/objects/inspection_sql.hpp"

#include <gtest/gtest.h>

#include "commands/maintenance/maintenance.hpp"

namespace marovent::db {
namespace {

// The two lookups differ in one kind: a table has an oid query but no DDL lookup. The double space
// in "materialized  view" shows that kinds are compared without tidying.
TEST(InspectionSql, EveryKindOfTheObjectsViewHasALookupAndNothingElse) {
  for (const char* kind : {"table", "view", "materialized view", "index", "sequence", "enum",
                           "trigger", "function", "procedure", "extension", "constraint"})
    EXPECT_NE(pg_object_oid_query(kind), "") << kind;
  // Kinds arrive lowered; the schema path and unknown kinds have none.
  for (const char* kind : {"TABLE", "schema", "role", "", "materialized  view"})
    EXPECT_EQ(pg_object_oid_query(kind), "") << kind;
  // An empty key is enough here, since only the presence of a lookup is tested.
  for (const char* kind : {"view", "materialized view", "index", "trigger", "function", "procedure",
                           "sequence", "enum", "extension", "constraint"})
    EXPECT_TRUE(pg_object_ddl_lookup(kind, {})) << kind;
  for (const char* kind : {"table", "schema", "role", "VIEW"})
    EXPECT_FALSE(pg_object_ddl_lookup(kind, {})) << kind;
}

// Tables, views, indexes and sequences share one set of names within a schema, so name and schema
// settle the row without a test of its kind.
TEST(InspectionSql, TheRelationLookupTakesAnyRelationOfTheName) {
  EXPECT_EQ(pg_object_oid_query("index"),
            "SELECT c.oid FROM pg_class c JOIN pg_namespace n ON c.relnamespace=n.oid WHERE "
            "c.relname=$1 AND n.nspname=$2 LIMIT 1");
  EXPECT_EQ(pg_object_oid_query("index"), pg_object_oid_query("table"));
}

TEST(InspectionSql, NarrowingAppliesOnlyToTheKindsWhoseNamesRepeat) {
  // The key gives the schema first, but the parameters are bound name first, as $1, then schema as
  // $2. All cases use this full key, so the view and enum rows show that argument types and table
  // are dropped where they do not narrow.
  ObjectKey key{"s", "n", std::vector<std::string>{"integer", "character varying"}, "t"};
  struct Case {
    const char* kind;
    std::vector<PgParam> params;
  };
  // Functions and procedures can be overloaded, so the argument types are the third parameter.
  // Trigger and constraint names repeat across tables, so there it is the table.
  const Case cases[] = {
      {"function", {"n", "s", R"({"integer","character varying"})"}},
      {"procedure", {"n", "s", R"({"integer","character varying"})"}},
      {"trigger", {"n", "s", "t"}},
      {"constraint", {"n", "s", "t"}},
      {"view", {"n", "s"}},
      {"enum", {"n", "s"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pg_object_oid_lookup(c.kind, key)->params, c.params) << c.kind;
    EXPECT_EQ(pg_object_ddl_lookup(c.kind, key)->statement.params, c.params) << c.kind;
  }
  // Without the parts, the first match by oid.
  auto bare = pg_object_ddl_lookup("function", {"s", "n", std::nullopt, std::nullopt});
  // Text and parameters must agree: with two values bound, a leftover $3 would make PostgreSQL
  // reject the statement.
  EXPECT_EQ(bare->statement.params, (std::vector<PgParam>{"n", "s"}));
  EXPECT_NE(bare->statement.sql.find("ORDER BY p.oid LIMIT 1"), std::string::npos);
  EXPECT_EQ(bare->statement.sql.find("$3"), std::string::npos);
}

// Quotes keep NULL a string and not a null, keep a,b one element, and let an empty string differ
// from an empty array. Inside them, quotes and backslashes get a backslash in front.
TEST(InspectionSql, TextArrayLiteralsQuoteEveryElement) {
  EXPECT_EQ(pg_text_array_literal({}), "{}");
  EXPECT_EQ(pg_text_array_literal({""}), R"({""})");
  EXPECT_EQ(pg_text_array_literal({"a,b", "say \"hi\"", "back\\slash", "NULL", "{x}"}),
            R"({"a,b","say \"hi\"","back\\slash","NULL","{x}"})");
}

// Matching is exact, with no trimming or case folding, and anything else gives nullopt. The word
// TABLE belongs to the reindex keyword because the statement only appends the quoted schema and
// table.
TEST(InspectionSql, MaintenanceActionsMatchExactly) {
  EXPECT_EQ(commands::maintenance_keyword("vacuum"), "VACUUM");
  EXPECT_EQ(commands::maintenance_keyword("analyze"), "ANALYZE");
  EXPECT_EQ(commands::maintenance_keyword("reindex"), "REINDEX TABLE");
  for (const char* other : {"VACUUM", "Vacuum", " vacuum", "vacuum ", "", "reindex table"})
    EXPECT_EQ(commands::maintenance_keyword(other), std::nullopt) << other;
  EXPECT_EQ(commands::maintenance_statement("REINDEX TABLE", "Sales Dept", "or\"ders"),
            "REINDEX TABLE \"Sales Dept\".\"or\"\"ders\"");
}

}  // namespace
}  // namespace marovent::db
