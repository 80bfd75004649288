/*
 * Feeds CREATE TABLE texts to sqlite_table_text and checks the columns, constraints and flags it
 * returns, then checks which texts sqlite_same_text makes equal. It works on strings alone and
 * opens no database.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/schema/compare/sqlite_table_text.hpp"

namespace marovent::db::schema_diff {
namespace {

TEST(SqliteTableText, ColumnsConstraintsAndOptions) {
  const auto t = sqlite_table_text(R"(CREATE TABLE "we""ird" (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      [name] TEXT NOT NULL COLLATE "NOCASE" CHECK (name <> ','),
      g REAL GENERATED ALWAYS AS (id / 2.0) STORED, -- a comment, with a comma
      h AS (lower(name)),
      CONSTRAINT two CHECK (id > 0 AND g < 10), UNIQUE (name, g)
    ) STRICT, WITHOUT ROWID)");
  // The commas inside ',', in the trailing comment and in UNIQUE (name, g) must not start a
  // column. The assertion stops the test here because the lines below index into the vector.
  ASSERT_EQ(t.columns.size(), 4u);
  EXPECT_EQ(t.columns[0].name, "id");
  EXPECT_EQ(t.columns[0].clauses, "INTEGER PRIMARY KEY AUTOINCREMENT");
  EXPECT_EQ(t.columns[1].name, "name");
  EXPECT_EQ(t.columns[1].collation, "NOCASE");
  EXPECT_EQ(t.columns[1].clauses, "TEXT NOT NULL COLLATE \"NOCASE\" CHECK (name <> ',')");
  EXPECT_EQ(t.columns[2].generated_expression, "id / 2.0");
  EXPECT_EQ(t.columns[3].generated_expression, "lower(name)");
  // Constraints come back normalized, in upper case with one space between tokens, while the
  // clauses of a column keep the spelling of the source.
  EXPECT_EQ(t.constraints, (std::vector<std::string>{"CONSTRAINT TWO CHECK ( ID > 0 AND G < 10 )",
                                                     "UNIQUE ( NAME , G )"}));
  EXPECT_TRUE(t.strict);
  EXPECT_TRUE(t.without_rowid);
  EXPECT_TRUE(t.autoincrement);
  const auto plain = sqlite_table_text("CREATE TABLE t(a, b INT DEFAULT 'x, y')");
  ASSERT_EQ(plain.columns.size(), 2u);
  EXPECT_EQ(plain.columns[1].clauses, "INT DEFAULT 'x, y'");
  EXPECT_FALSE(plain.strict || plain.without_rowid || plain.autoincrement);
}

// Two texts SQLite reads alike compare equal; a string's case and a value do not.
TEST(SqliteTableText, SameTextAsSqliteReadsIt) {
  // Keyword case, runs of white space and quotes around a plain name do not count as differences.
  EXPECT_EQ(sqlite_same_text("int  not null\n references \"P\" (id)"),
            sqlite_same_text("INT NOT NULL REFERENCES p(ID)"));
  EXPECT_NE(sqlite_same_text("DEFAULT 'a'"), sqlite_same_text("DEFAULT 'A'"));
  EXPECT_NE(sqlite_same_text("CHECK (a > 0)"), sqlite_same_text("CHECK (a > 1)"));
}

}  // namespace
}  // namespace marovent::db::schema_diff
