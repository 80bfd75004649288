/*
 * Checks the two sources of SqliteColumn records: a live database read by sqlite_live_columns, and
 * the JSON rows of the form read by SqliteColumn::read_list. The live test opens a new database
 * for each case, runs its schema and compares the full list of records, order included. Expected
 * rows are written as Flags and turned into records by as_column, and PrintTo makes a mismatch
 * readable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/live_sqlite.hpp"
#include "db/schema/objects/sqlite_live_columns.hpp"

namespace marovent {
namespace {

// The expected values in the order the case tables write them. generated comes last and defaults
// to false, so ordinary rows stop after seven values.
struct Flags {
  std::string name;
  std::string type;
  bool nullable;
  // The default as SQL text, quotes included: DEFAULT 'x' is expected as "'x'" and DEFAULT -1 as
  // "-1". No default is nullopt, not an empty string.
  std::optional<std::string> default_value;
  bool is_pk;
  bool auto_increment;
  bool unique;
  bool generated = false;
};

// The record is filled by position, so this order must follow the fields of SqliteColumn. Several
// neighbours are bools, and swapping them would still compile.
SqliteColumn as_column(const Flags& f) {
  return {f.name,  f.type,           f.nullable, f.default_value,
          f.is_pk, f.auto_increment, f.unique,   f.generated};
}

}  // namespace

// GoogleTest finds PrintTo through the namespace of its argument, so it cannot sit in the unnamed
// namespace, which is closed before it and opened again after. A missing default prints as "-".
void PrintTo(const SqliteColumn& c, std::ostream* os) {
  *os << "{" << c.name << " '" << c.type << "' nullable=" << c.nullable
      << " default=" << c.default_value.value_or("-") << " pk=" << c.is_pk
      << " auto=" << c.auto_increment << " unique=" << c.unique << " generated=" << c.generated
      << "}";
}

namespace {

// One schema with the columns expected from it. The table is named separately because one case
// needs a name with a quote in it.
struct LiveCase {
  std::string what;
  std::string schema;  // statements that make table t
  std::string table;
  std::vector<Flags> expected;
};

// For auto_increment the cases expect a key of type INTEGER, ignoring case and outer blanks, and
// the word anywhere in the CREATE text: the column name autoincrement_count is enough, while a
// BIGINT key does not count. A primary key alone does not make a column NOT NULL.
TEST(SqliteLiveColumns, FlagsOfEachDeclaration) {
  // For unique, a unique index must name exactly one plain column. UNIQUE (b, c) marks neither,
  // lower(d) names none, (e, lower(b)) marks e, and the partial index on c still marks c. The
  // BIGINT key stays unmarked, so being a primary key does not set the flag.
  const std::vector<LiveCase> cases = {
      {"missing table", "", "t", {}},
      {"AUTOINCREMENT key",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v)",
       "t",
       {{"id", "INTEGER", true, std::nullopt, true, true, false},
        {"v", "", true, std::nullopt, false, false, false}}},
      {"integer key without the word",
       "CREATE TABLE t(id integer primary key, v text)",
       "t",
       // Declared types come back as SQLite reports them: known names in capitals.
       {{"id", "INTEGER", true, std::nullopt, true, false, false},
        {"v", "TEXT", true, std::nullopt, false, false, false}}},
      {"the word inside a column name counts",
       "CREATE TABLE t(id integer primary key, autoincrement_count int)",
       "t",
       {{"id", "INTEGER", true, std::nullopt, true, true, false},
        {"autoincrement_count", "INT", true, std::nullopt, false, false, false}}},
      {"a BIGINT key never is",
       "CREATE TABLE t(id BIGINT PRIMARY KEY, note DEFAULT 'AUTOINCREMENT')",
       "t",
       {{"id", "BIGINT", true, std::nullopt, true, false, false},
        {"note", "", true, "'AUTOINCREMENT'", false, false, false}}},
      {"Integer with blanks is",
       "CREATE TABLE t(id \" Integer \" PRIMARY KEY, x /* AUTOINCREMENT */)",
       "t",
       {{"id", " Integer ", true, std::nullopt, true, true, false},
        {"x", "", true, std::nullopt, false, false, false}}},
      {"composite key",
       "CREATE TABLE t(a TEXT NOT NULL, b INT, PRIMARY KEY (b, a))",
       "t",
       {{"a", "TEXT", false, std::nullopt, true, false, false},
        {"b", "INT", true, std::nullopt, true, false, false}}},
      {"unique rules",
       "CREATE TABLE t(a TEXT UNIQUE, b, c, d, e, UNIQUE (b, c));"
       "CREATE UNIQUE INDEX ix_d ON t(lower(d)); CREATE UNIQUE INDEX ix_e ON t(e, lower(b));"
       "CREATE UNIQUE INDEX ix_c ON t(c) WHERE c > 0; CREATE INDEX plain ON t(b)",
       "t",
       {{"a", "TEXT", true, std::nullopt, false, false, true},
        {"b", "", true, std::nullopt, false, false, false},
        {"c", "", true, std::nullopt, false, false, true},
        {"d", "", true, std::nullopt, false, false, false},
        {"e", "", true, std::nullopt, false, false, true}}},
      {"quoted names",
       "CREATE TABLE \"it's\"(\"o'k\" TEXT UNIQUE); CREATE UNIQUE INDEX \"ix'q\" ON "
       "\"it's\"(\"o'k\")",
       "it's",
       {{"o'k", "TEXT", true, std::nullopt, false, false, true}}},
      {"defaults",
       "CREATE TABLE t(a TEXT DEFAULT 'x', b DEFAULT CURRENT_TIMESTAMP, c INT DEFAULT -1, d)",
       "t",
       {{"a", "TEXT", true, "'x'", false, false, false},
        {"b", "", true, "CURRENT_TIMESTAMP", false, false, false},
        {"c", "INT", true, "-1", false, false, false},
        {"d", "", true, std::nullopt, false, false, false}}},
      {"generated columns among the others, as the table form lists them",
       "CREATE TABLE t(a INT, v INT GENERATED ALWAYS AS (a * 2) VIRTUAL, s TEXT AS (a || 'x') "
       "STORED, w AS (a), b)",
       "t",
       {{"a", "INT", true, std::nullopt, false, false, false},
        {"v", "INT", true, std::nullopt, false, false, false, true},
        {"s", "TEXT", true, std::nullopt, false, false, false, true},
        {"w", "", true, std::nullopt, false, false, false, true},
        {"b", "", true, std::nullopt, false, false, false}}},
      {"a virtual table's hidden columns stay out",
       "CREATE VIRTUAL TABLE t USING fts5(body)",
       "t",
       {{"body", "", true, std::nullopt, false, false, false}}},
  };
  for (const auto& c : cases) {
    // A new database for each case, as nearly all of them create a table called t.
    auto live = test_support::live_sqlite();
    // The missing-table case has no schema, so there is nothing to execute.
    if (!c.schema.empty()) {
      ASSERT_TRUE(live->connection.execute(c.schema)) << c.what;
    }
    auto columns = db::sqlite_live_columns(live->connection, c.table);
    // A table that does not exist must give success with an empty list, not an error.
    ASSERT_TRUE(columns) << c.what << ": " << columns.error();
    std::vector<SqliteColumn> expected;
    for (const auto& f : c.expected) expected.push_back(as_column(f));
    EXPECT_EQ(*columns, expected) << c.what;
  }
}

// Separates the keys a row must have from those it may leave out, and fixes the error texts.
TEST(SqliteColumnRecord, ReadsTheFormsRows) {
  // Folds each outcome into one string, an error with its prefix or the first column's name, so
  // every check is a plain comparison.
  auto read = [](const std::string& text) -> std::string {
    auto r = SqliteColumn::read_list(Json::parse(text));
    if (!r) return "error: " + r.error();
    return r->empty() ? "empty" : r->front().name;
  };
  // The row's extra id key is ignored, and default, unique and auto_increment may be absent.
  EXPECT_EQ(read(R"([{"name":"a","type":"int","nullable":true,"is_pk":false,"id":"row-1"}])"), "a");
  auto full = SqliteColumn::read_list(Json::parse(
      R"([{"name":"a","type":"int","nullable":false,"is_pk":true,"default":null,"unique":true,"auto_increment":true}])"));
  ASSERT_TRUE(full);
  // A JSON null default reads as no default, the same as leaving the key out.
  EXPECT_EQ(full->front(), (SqliteColumn{"a", "int", false, std::nullopt, true, true, true}));
  EXPECT_EQ(read(R"([{"name":"a","nullable":true,"is_pk":false}])"), "error: missing field `type`");
  EXPECT_EQ(read(R"([{"name":"a","type":"int","nullable":true}])"), "error: missing field `is_pk`");
  // Text is not converted to a boolean, not even "yes".
  EXPECT_EQ(read(R"([{"name":"a","type":"int","nullable":"yes","is_pk":false}])"),
            "error: invalid type: string \"yes\", expected a boolean");
  // Null is an error here and does not stand for an empty list.
  EXPECT_EQ(read("null"), "error: invalid type: null, expected a sequence");
}

}  // namespace
}  // namespace marovent
