/*
 * Checks, without a database, the statements that create, rename and drop a schema and the errors
 * for names they refuse.
 */
#include "db/schema/objects/schema_sql.hpp"

#include <gtest/gtest.h>

namespace marovent::db {
namespace {

// Turns either outcome into one string, so a test can compare a statement and an error the same
// way.
std::string text(const Result<std::string>& r) {
  return r ? *r : "error: " + r.error();
}

TEST(SchemaSql, StatementsQuoteTheNameAsGiven) {
  EXPECT_EQ(text(create_schema_sql("Sales")), "CREATE SCHEMA \"Sales\"");
  // Surrounding blanks are kept as part of the name; only a name of nothing but blanks is refused.
  EXPECT_EQ(text(create_schema_sql(" padded ")), "CREATE SCHEMA \" padded \"");
  EXPECT_EQ(text(rename_schema_sql("a b", "C")), "ALTER SCHEMA \"a b\" RENAME TO \"C\"");
  EXPECT_EQ(text(drop_schema_sql("s", false)), "DROP SCHEMA \"s\"");
  EXPECT_EQ(text(drop_schema_sql("s", true)), "DROP SCHEMA \"s\" CASCADE");
}

TEST(SchemaSql, TheFirstBadNameIsReported) {
  EXPECT_EQ(text(create_schema_sql("")), "error: Name must not be empty");
  EXPECT_EQ(text(create_schema_sql("x'--")), "error: Name contains forbidden character(s): --");
  // With two bad names the old one is reported.
  EXPECT_EQ(text(rename_schema_sql("a;", "b\"")), "error: Name contains forbidden character(s): ;");
  EXPECT_EQ(text(rename_schema_sql("a", "b\"")), "error: Name contains forbidden character(s): \"");
  // The bytes are a no-break space in UTF-8, which counts as blank.
  EXPECT_EQ(text(drop_schema_sql("\xC2\xA0", true)), "error: Name must not be empty");
}

}  // namespace
}  // namespace marovent::db
