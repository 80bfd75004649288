/*
 * Checks the SQL text that the SQLite table functions build, without opening a database. Small
 * helpers build columns and flatten each result into a list of strings, either the statements in
 * order or one entry starting with "error: ", so that tables of cases can hold successes and
 * refusals side by side. The tests go from a single type name to CREATE TABLE, then to the choice
 * between a rename, an append and a rebuild, and last to what a rebuild must carry over from the
 * old table. The order of the statements is part of what is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/sqlite_table_sql.hpp"

namespace marovent {
namespace {

using Outcome = std::vector<std::string>;

// The defaults describe a plain nullable column with no default value and no part in the key, so a
// case spells out just what matters to it. Uniqueness and auto-increment start out off and are set
// through with().
SqliteColumn col(std::string name, std::string type, bool nullable = true,
                 std::optional<std::string> def = std::nullopt, bool pk = false) {
  return {std::move(name), std::move(type), nullable, std::move(def), pk, false, false};
}
// Takes the column by value and returns the changed copy, so it can wrap col() inside an
// initializer list. Passing false for unique clears the flag as well.
SqliteColumn with(SqliteColumn c, bool unique, bool auto_increment = false) {
  c.unique = unique;
  c.auto_increment = auto_increment;
  return c;
}

// The prefix keeps a refusal from being mistaken for a statement with the same words, and a
// mismatch prints the whole script or the error text.
Outcome outcome(const Result<db::SqliteStatements>& r) {
  if (!r) return {"error: " + r.error()};
  return *r;
}
// A builder that yields a single statement compares as a list of one, in the same form as a
// script.
Outcome outcome(const Result<std::string>& r) {
  if (!r) return {"error: " + r.error()};
  return {*r};
}

// With no indexes, triggers, dependents or foreign keys given, the columns alone decide what an
// edit becomes.
const db::SqliteTableFacts kNoFacts;
const std::vector<ForeignKeyFields> kNoKeys;

// The four statements of a rebuild with nothing to carry over. The first argument lists the
// columns that are copied, in the same order for INSERT and SELECT, so values are matched by name;
// the second is the whole body of the new table. A column that is new stands in the second alone,
// since the old table has no value for it.
std::vector<std::string> rebuild_of_t(const std::string& columns, const std::string& create) {
  return {"CREATE TABLE \"main\".\"_mv_t_tmp\" (" + create + ")",
          "INSERT INTO \"main\".\"_mv_t_tmp\" (" + columns + ") SELECT " + columns +
              " FROM \"main\".\"t\"",
          "DROP TABLE \"main\".\"t\"", "ALTER TABLE \"main\".\"_mv_t_tmp\" RENAME TO \"t\""};
}

TEST(SqliteTableSql, TypeFragments) {
  // A type goes into the statement unquoted, so a semicolon or a comment marker would end or hide
  // the rest of it. Parentheses, commas, quotes and several words must still pass, because SQLite
  // accepts free-form type names.
  for (const std::string bad : {"int;", "INT -- x", "int /* c */", "TEXT;DROP"})
    EXPECT_EQ(db::validate_type_fragment(bad).error(), "invalid characters in type") << bad;
  for (const std::string blank : {"", "   ", "\t\n"})
    EXPECT_EQ(db::validate_type_fragment(blank).error(), "column type is required");
  for (const std::string good : {"int", "VARCHAR(10, 2)", "'quoted' words", " numeric "})
    EXPECT_TRUE(db::validate_type_fragment(good)) << good;
}

TEST(SqliteTableSql, Create) {
  ForeignKeyFields parent;
  parent.columns = {"p"};
  parent.ref_schema = "public";  // a SQLite key names no schema
  parent.ref_table = "parent";
  parent.ref_columns = {"id"};
  parent.on_delete = "CASCADE";
  // Each bad key is a copy of the good one with one field changed, so its refusal can have just
  // that cause.
  ForeignKeyFields bad_action = parent;
  bad_action.on_delete = "EXPLODE";
  ForeignKeyFields no_columns = parent;
  no_columns.ref_columns.clear();
  struct Case {
    std::string what;
    std::string table;
    std::vector<SqliteColumn> columns;
    std::vector<ForeignKeyFields> keys;
    Outcome expected;
  };
  // SQLite accepts AUTOINCREMENT only directly after INTEGER PRIMARY KEY, so such a column carries
  // its key inline, with the type in capitals, and is left out of the PRIMARY KEY list at the end.
  // A bigint column with the same flag gets a plain key in that list. Key columns a and b lose
  // their UNIQUE flag, since uniqueness there belongs to the pair. Types come out trimmed, " text
  // " as text, while defaults are copied as they are. An empty column list is written out, but an
  // empty table name is an error.
  const std::vector<Case> cases = {
      {"autoincrement key and a unique name",
       "t",
       {with(col("id", "integer", true, std::nullopt, true), false, true),
        with(col("name", " text ", false), true)},
       {},
       {"CREATE TABLE \"main\".\"t\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"name\" text NOT "
        "NULL UNIQUE)"}},
      {"composite key, unique ignored on key columns",
       "t",
       {with(col("a", "int", true, std::nullopt, true), true),
        with(col("b", "int", false, "0", true), true)},
       {},
       {"CREATE TABLE \"main\".\"t\" (\"a\" int, \"b\" int NOT NULL DEFAULT 0, PRIMARY KEY "
        "(\"a\", \"b\"))"}},
      {"auto_increment on a bigint key is a plain key",
       "t",
       {with(col("id", "bigint", true, std::nullopt, true), false, true)},
       {},
       {"CREATE TABLE \"main\".\"t\" (\"id\" bigint, PRIMARY KEY (\"id\"))"}},
      {"autoincrement key beside a second key column",
       "t",
       {with(col("id", "INTEGER", true, std::nullopt, true), false, true),
        col("k", "text", true, std::nullopt, true)},
       {},
       {"CREATE TABLE \"main\".\"t\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"k\" text, "
        "PRIMARY KEY (\"k\"))"}},
      {"no columns", "t", {}, {}, {"CREATE TABLE \"main\".\"t\" ()"}},
      {"empty name", "", {}, {}, {"error: Name must not be empty"}},
      {"a default is written unchanged",
       "t",
       {col("a", "text", true, "'x' || 'y'")},
       {},
       {"CREATE TABLE \"main\".\"t\" (\"a\" text DEFAULT 'x' || 'y')"}},
      {"foreign keys as table constraints",
       "t",
       {col("p", "int")},
       {parent},
       {"CREATE TABLE \"main\".\"t\" (\"p\" int, FOREIGN KEY (\"p\") REFERENCES \"parent\" "
        "(\"id\") ON DELETE CASCADE)"}},
      {"a key's action is checked",
       "t",
       {col("p", "int")},
       {bad_action},
       {"error: Invalid referential action: EXPLODE"}},
      {"a key needs both column lists",
       "t",
       {col("p", "int")},
       {no_columns},
       {"error: FOREIGN KEY requires source and referenced columns"}},
      {"a bad column name",
       "t",
       {col("a;b", "int")},
       {},
       {"error: " + db::validate_object_name("a;b", sql::Dialect::Sqlite).error()}},
      {"a bad type", "t", {col("a", "int;")}, {}, {"error: invalid characters in type"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(db::sqlite_create_table_sql(c.table, c.columns, c.keys)), c.expected)
        << c.what;
}

// What an edit becomes: a rename, an append, or the rebuild, for tables with nothing else.
TEST(SqliteTableSql, EditChoices) {
  const std::vector<SqliteColumn> abc = {col("a", "int"), col("b", "int"), col("c", "int")};
  struct Case {
    std::string what;
    // The columns the table has now; the next field holds the columns the form asks for, in their
    // new order.
    std::vector<SqliteColumn> live;
    std::vector<SqliteColumn> wanted;
    Outcome expected;
  };
  // A rename is chosen when one name differs and everything else matches by position: a, b, c
  // against a, d, c renames b to d. An append needs one extra column at the end that SQLite's ADD
  // COLUMN can take, so neither UNIQUE nor NOT NULL without a default. Other edits rebuild, even
  // an unchanged list. A rebuild matches columns by name and cannot tell a rename from a removal
  // plus an addition, so a, b, c against x, y, c is refused, naming the first of each, a and x.
  const std::vector<Case> cases = {
      {"second column renamed",
       abc,
       {col("a", "int"), col("d", "int"), col("c", "int")},
       {"ALTER TABLE \"main\".\"t\" RENAME COLUMN \"b\" TO \"d\""}},
      {"two renames at once cannot be one step, nor a rebuild",
       abc,
       {col("x", "int"), col("y", "int"), col("c", "int")},
       {"error: cannot remove \"a\" and add \"x\" in one rebuild; stage the rename or removal on "
        "its own first"}},
      {"a rename beside another change is not a rename",
       abc,
       {col("a", "int"), col("d", "int"), col("c", "text")},
       {"error: cannot remove \"b\" and add \"d\" in one rebuild; stage the rename or removal on "
        "its own first"}},
      {"dropping the first of two alike columns rebuilds without it",
       {col("a", "int"), col("b", "int")},
       {col("b", "int")},
       rebuild_of_t("\"b\"", "\"b\" int")},
      {"appending a nullable column keeps its default",
       abc,
       {col("a", "int"), col("b", "int"), col("c", "int"), col("d", "text", true, "'x'")},
       {"ALTER TABLE \"main\".\"t\" ADD COLUMN \"d\" text DEFAULT 'x'"}},
      {"appending a NOT NULL column with a default",
       abc,
       {col("a", "int"), col("b", "int"), col("c", "int"), col("d", " int ", false, "0")},
       {"ALTER TABLE \"main\".\"t\" ADD COLUMN \"d\" int NOT NULL DEFAULT 0"}},
      {"appending a NOT NULL column without default rebuilds",
       {col("a", "int")},
       {col("a", "int"), col("d", "int", false)},
       rebuild_of_t("\"a\"", "\"a\" int, \"d\" int NOT NULL")},
      {"appending a unique column rebuilds",
       {col("a", "int")},
       {col("a", "int"), with(col("d", "int"), true)},
       rebuild_of_t("\"a\"", "\"a\" int, \"d\" int UNIQUE")},
      {"appending two columns rebuilds with both",
       {col("a", "int")},
       {col("a", "int"), col("d", "int"), col("e", "int")},
       rebuild_of_t("\"a\"", "\"a\" int, \"d\" int, \"e\" int")},
      {"an appended column's type is checked",
       {col("a", "int")},
       {col("a", "int"), col("d", "int--")},
       {"error: invalid characters in type"}},
      {"a type change rebuilds",
       {col("a", "int"), col("b", "int")},
       {col("a", "int"), col("b", "text")},
       rebuild_of_t("\"a\", \"b\"", "\"a\" int, \"b\" text")},
      {"nullability, default and key changes rebuild",
       {col("a", "int"), col("b", "int")},
       {col("a", "int", false, std::nullopt, true), col("b", "int", true, "1")},
       rebuild_of_t("\"a\", \"b\"",
                    "\"a\" int NOT NULL, \"b\" int DEFAULT 1, PRIMARY KEY (\"a\")")},
      {"asking for uniqueness rebuilds",
       {col("a", "int")},
       {with(col("a", "int"), true)},
       rebuild_of_t("\"a\"", "\"a\" int UNIQUE")},
      {"no change rebuilds",
       {col("a", "int")},
       {col("a", "int")},
       rebuild_of_t("\"a\"", "\"a\" int")},
      {"a reorder copies by name",
       {col("a", "int"), col("b", "text")},
       {col("b", "text"), col("a", "int")},
       rebuild_of_t("\"b\", \"a\"", "\"b\" text, \"a\" int")},
      {"a column declared without a type stays so when TEXT comes back",
       {col("a", ""), col("b", "")},
       {col("a", "TEXT"), col("b", "text", false)},
       rebuild_of_t("\"a\", \"b\"", "\"a\", \"b\" NOT NULL")},
      {"an untyped column renamed keeps its type",
       {col("a", ""), col("b", "")},
       {col("a", "TEXT"), col("z", "TEXT")},
       {"ALTER TABLE \"main\".\"t\" RENAME COLUMN \"b\" TO \"z\""}},
      {"a new column needs a type",
       {col("a", "")},
       {col("a", ""), col("b", "", false)},
       {"error: column type is required"}},
      {"flags the form leaves off are no change",
       {with(col("a", "integer", true, std::nullopt, true), true, true), col("b", "int")},
       {col("a", "integer", true, std::nullopt, true), col("c", "int")},
       {"ALTER TABLE \"main\".\"t\" RENAME COLUMN \"b\" TO \"c\""}},
      {"AUTOINCREMENT tables are not rebuilt",
       {with(col("a", "integer", true, std::nullopt, true), false, true), col("b", "int")},
       {col("a", "integer", true, std::nullopt, true), col("b", "text")},
       {"error: rebuild is not supported for AUTOINCREMENT tables in v0.7.8 (rowid counter would "
        "be lost)"}},
  };
  // The case's name is printed on a mismatch, as the statements alone would not tell which edit
  // was asked for.
  for (const auto& c : cases) {
    db::SqliteTableChange change{kNoFacts, kNoKeys};
    EXPECT_EQ(outcome(db::sqlite_column_diff_sql("t", c.live, c.wanted, change)), c.expected)
        << c.what;
  }
}

TEST(SqliteTableSql, RebuildCarriesWhatTheTableHas) {
  db::SqliteTableFacts facts;
  // The automatic index belongs to a constraint and has no CREATE text, so it must return as
  // UNIQUE ("a", "b") inside the new table. The index ix_c returns through its own statement,
  // listed further down among the table's own objects.
  facts.indexes = {{"sqlite_autoindex_t_1", true, true, {"a", "b"}},
                   {"ix_c", false, true, {"c"}},
                   {"ix_ab", false, false, {"a"}}};
  ForeignKeyFields out;
  // This key names no referenced columns. Create refuses that for a new key, but one the table
  // already has is carried over as it stands, as REFERENCES "p" without a list.
  out.columns = {"c"};
  out.ref_schema = "main";
  out.ref_table = "p";
  out.on_update = "SET NULL";
  facts.foreign_keys = {out};
  // Dropping the old table takes its indexes and triggers with it, so their stored text has to run
  // again after the new table has the old name.
  facts.own = {{"index", "ix_c", "t", "CREATE UNIQUE INDEX ix_c ON t(c)"},
               {"trigger", "tr", "t", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END"}};
  // These belong to other objects but mention t. The view v and the trigger ut on table u need a
  // DROP of their own before the rebuild, because SQLite's rename fails while a view or trigger
  // refers to a missing table. The trigger vt sits on the view and disappears with it, so it gets
  // no DROP, yet it must be created again.
  facts.dependents = {{"view", "v", "v", "CREATE VIEW v AS SELECT a FROM t"},
                      {"trigger", "vt", "v",
                       "CREATE TRIGGER vt INSTEAD OF INSERT ON v BEGIN "
                       "INSERT INTO t(a) VALUES (new.a); END"},
                      {"trigger", "ut", "u",
                       "CREATE TRIGGER ut AFTER DELETE ON u BEGIN DELETE "
                       "FROM t; END"}};
  // A key the edit adds comes after the ones the table already has, and unlike the carried one it
  // lists its referenced column.
  ForeignKeyFields added;
  added.columns = {"b"};
  added.ref_schema = "main";
  added.ref_table = "q";
  added.ref_columns = {"id"};
  std::vector<ForeignKeyFields> added_keys{added};
  db::SqliteTableChange change{facts, added_keys};
  const std::vector<SqliteColumn> live = {col("a", "int"), col("b", "int"), col("c", "int"),
                                          col("d", "")};
  // Here d is missing and c2 is new, which could be a rename that would lose the data of d, so no
  // script is made. The other changes in the list do not alter that.
  auto script = db::sqlite_rebuild_script("t", live,
                                          {col("c", "int"), with(col("b", "int"), true),
                                           col("a", "int"), with(col("c2", "int"), false)},
                                          change);
  EXPECT_EQ(outcome(script),
            Outcome{"error: cannot remove \"d\" and add \"c2\" in one rebuild; stage the rename "
                    "or removal on its own first"});
  // Column c asks for uniqueness that ix_c already gives, so it gets no UNIQUE of its own, while b
  // has none yet and does. Column d was declared without a type and the form sends TEXT for it,
  // which counts as no change, so d stays untyped.
  script = db::sqlite_rebuild_script(
      "t", live,
      {with(col("c", "int"), true), with(col("b", "int"), true), col("a", "int"), col("d", "TEXT")},
      change);
  // Dependents go first, then the new table is filled, the old one dropped and the name handed
  // over. The table's own index and trigger follow, and the dependents come last. SQLite does not
  // check a view's columns when it is created, so the SELECT with LIMIT 0 makes a broken view fail
  // inside the script, and it runs before the view's trigger is made.
  EXPECT_EQ(
      outcome(script),
      (Outcome{
          "DROP TRIGGER \"main\".\"ut\"", "DROP VIEW \"main\".\"v\"",
          "CREATE TABLE \"main\".\"_mv_t_tmp\" (\"c\" int, \"b\" int UNIQUE, \"a\" int, \"d\", "
          "UNIQUE (\"a\", \"b\"), FOREIGN KEY (\"c\") REFERENCES \"p\" ON UPDATE SET NULL, "
          "FOREIGN KEY (\"b\") REFERENCES \"q\" (\"id\"))",
          "INSERT INTO \"main\".\"_mv_t_tmp\" (\"c\", \"b\", \"a\", \"d\") SELECT \"c\", \"b\", "
          "\"a\", \"d\" FROM \"main\".\"t\"",
          "DROP TABLE \"main\".\"t\"", "ALTER TABLE \"main\".\"_mv_t_tmp\" RENAME TO \"t\"",
          facts.own[0].sql, facts.own[1].sql, facts.dependents[0].sql,
          "SELECT * FROM \"v\" LIMIT 0", facts.dependents[1].sql, facts.dependents[2].sql}));

  struct Refusal {
    std::vector<SqliteColumn> wanted;
    std::string text;
  };
  // Each list leaves out a single column and adds none, so the refusal about a removal beside an
  // addition cannot come first. Dropping c would break the index ix_c, and dropping a would break
  // the constraint over a and b.
  for (const auto& [wanted, text] : std::vector<Refusal>{
           {{col("a", "int"), col("b", "int"), col("d", "")},
            "column \"c\" is used by index \"ix_c\"; drop the index first"},
           {{col("b", "int"), col("c", "int"), col("d", "")},
            "column \"a\" is used by a UNIQUE constraint"},
       })
    EXPECT_EQ(outcome(db::sqlite_rebuild_script("t", live, wanted, change)),
              Outcome{"error: " + text});

  db::SqliteTableFacts checked;
  checked.uncarried = {"CHECK", "COLLATE"};
  db::SqliteTableChange refused{checked, kNoKeys};
  // The wanted columns equal the live ones, so the refusal comes from the table's definition
  // alone. The script stops at the first obstacle, CHECK, while the obstacle list below names
  // both.
  EXPECT_EQ(outcome(db::sqlite_rebuild_script("t", live, live, refused)),
            Outcome{"error: table definition uses CHECK, which a rebuild cannot carry over"});
  EXPECT_EQ(db::sqlite_rebuild_obstacles(live, checked),
            (std::vector<std::string>{
                "table definition uses CHECK, which a rebuild cannot carry over",
                "table definition uses COLLATE, which a rebuild cannot carry over"}));
  // The expected text comes from the name validator itself, so this checks that the table name
  // passes through it and leaves the wording to the validator.
  EXPECT_EQ(outcome(db::sqlite_rebuild_script("a\"b;", live, live, change)),
            Outcome{"error: " + db::validate_object_name("a\"b;", sql::Dialect::Sqlite).error()});
}

TEST(SqliteTableSql, Refusal) {
  // No value means that the table may be rebuilt. In the second call the AUTOINCREMENT column
  // stands after a plain one, so looking at the first column alone would not be enough.
  EXPECT_EQ(db::sqlite_rebuild_refusal({col("a", "int")}), std::nullopt);
  EXPECT_EQ(
      db::sqlite_rebuild_refusal(
          {col("a", "int"), with(col("id", "integer", true, std::nullopt, true), false, true)}),
      "rebuild is not supported for AUTOINCREMENT tables in v0.7.8 (rowid counter would be "
      "lost)");
}

}  // namespace
}  // namespace marovent
