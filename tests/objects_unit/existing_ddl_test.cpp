/*
 * Checks the builders that write DDL for existing objects, without a database. Each row of kCases
 * pairs a call of one builder with the exact text it must return, and a single test walks the
 * rows.
 */
#include "db/schema/objects/existing_ddl.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace marovent::db {
namespace {

// The builder call sits in a function so that it runs inside the test and not while the static
// table is being initialized. The what text tells a failing row from the others.
struct Case {
  const char* what;
  std::function<std::string()> build;
  std::string expected;  // byte for byte
};

// Numbers travel as text, which lets the smallest 64-bit value pass through unchanged. The
// current_value is a marker: the expected texts have no place for it, so a builder that wrote it
// would fail.
SequenceInfo sequence(bool cycle) {
  return {.name = "Mixed \"Seq\"",
          .schema = "q\"s",
          .start_value = "5",
          .min_value = "-9223372036854775808",
          .max_value = "20",
          .increment = "-5",
          .current_value = "not written",
          .cycle = cycle};
}

// Identifiers are wrapped in double quotes and inner ones doubled, so q"s becomes "q""s".
// Definitions are appended as they come, including the leading space and the closing semicolon.
const Case kCases[] = {
    {"view: the definition unchanged after AS and a line feed",
     [] { return view_ddl("q\"s", "v\"w", " SELECT 1 AS one;"); },
     "CREATE OR REPLACE VIEW \"q\"\"s\".\"v\"\"w\" AS\n SELECT 1 AS one;"},
    {"materialized view", [] { return matview_ddl("insp", "Order Count", " SELECT 1;"); },
     "CREATE MATERIALIZED VIEW \"insp\".\"Order Count\" AS\n SELECT 1;"},
    {"cycling sequence", [] { return sequence_ddl(sequence(true)); },
     "CREATE SEQUENCE \"q\"\"s\".\"Mixed \"\"Seq\"\"\"\n  INCREMENT BY -5\n  MINVALUE "
     "-9223372036854775808\n  MAXVALUE 20\n  START WITH 5\n  CYCLE"},
    {"sequence without cycle", [] { return sequence_ddl(sequence(false)); },
     "CREATE SEQUENCE \"q\"\"s\".\"Mixed \"\"Seq\"\"\"\n  INCREMENT BY -5\n  MINVALUE "
     "-9223372036854775808\n  MAXVALUE 20\n  START WITH 5\n  NO CYCLE"},
    {"enum: labels as literals, quotes doubled",
     [] {
       // The name comes before the schema in this initializer, while the text puts the schema
       // first.
       return enum_ddl({"letters", "insp", {"a", "b's", "c"}});
     },
     "CREATE TYPE \"insp\".\"letters\" AS ENUM ('a', 'b''s', 'c');"},
    {"enum without labels",
     [] {
       // An empty label list still writes its parentheses.
       return enum_ddl({"nothing", "insp", {}});
     },
     "CREATE TYPE \"insp\".\"nothing\" AS ENUM ();"},
    {"enum label of quotes and a comma",
     [] {
       // Each label is quoted on its own: a lone quote becomes four quotes, two around it and two
       // for itself. The comma in the second label stays inside its literal and does not split it.
       return enum_ddl({"e", "s", {"'", ", '"}});
     },
     "CREATE TYPE \"s\".\"e\" AS ENUM ('''', ', ''');"},
    {"extension: the version literal's quote doubled",
     [] {
       // The version is a string literal, so its single quote is doubled, while the name doubles
       // its double quote. The fourth field does not reach the text.
       return extension_ddl({"my\"ext", "public", "1.0'beta", "ignored"});
     },
     "CREATE EXTENSION IF NOT EXISTS \"my\"\"ext\" WITH SCHEMA \"public\" VERSION '1.0''beta';"},
    {"constraint: the server's definition unchanged",
     [] {
       // Only the names and the definition are written; the kind, the two flags and the column
       // list leave no trace in the text.
       return constraint_ddl({"qty \"positive\"",
                              "insp",
                              "Lines",
                              "CHECK",
                              "CHECK ((qty >= 0))",
                              true,
                              true,
                              {"qty"}});
     },
     "ALTER TABLE \"insp\".\"Lines\" ADD CONSTRAINT \"qty \"\"positive\"\"\" CHECK ((qty >= 0))"},
};

TEST(ExistingDdl, BuildersWriteTheirTextsByteForByte) {
  for (const auto& c : kCases) EXPECT_EQ(c.build(), c.expected) << c.what;
}

}  // namespace
}  // namespace marovent::db
