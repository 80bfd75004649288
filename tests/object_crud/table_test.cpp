/*
 * Tests that build CREATE, ALTER and DROP TABLE statements from JSON requests and compare them
 * with the expected SQL or error message. Requests for creation are mostly written out in full,
 * while foreign keys and edits use helpers that assemble the JSON from fragments. An edit carries
 * both the wanted and the previous column list, and its expected result is the sequence of
 * statements that leads from one to the other. An empty list of statements is a valid outcome,
 * meaning there is nothing to run. The last test skips the JSON and calls the column formatter
 * directly.
 */
#include <gtest/gtest.h>

#include "build_case.hpp"
#include "db/schema/objects/table.hpp"

namespace marovent::db::object_crud {
namespace {

using testing::BuildCase;
using testing::error;
using testing::expect_cases;

// The order of checks is part of what is tested, because a request with several mistakes reports
// just one. The table's name comes first, then the presence of columns, then the names of all
// columns, and only then their types: with an empty type on the first column and "b;" as the
// second name, the name is what gets reported.
TEST(TableStatements, Create) {
  // Key columns are collected into one PRIMARY KEY line after the columns, in column order, so b,
  // x, a with b and a as keys gives ("b", "a"). Duplicate names are compared exactly, which lets
  // a, A and "a " stand side by side. Null counts as absent for default, unique and tablespace but
  // not for foreign_keys, and an empty tablespace or blank default is an error rather than an
  // omission.
  expect_cases(
      "table",
      {
          {"one key column",
           R"({"schema":"public","name":"t","action":{"op":"create","columns":[
            {"name":"id","type":"int4","nullable":false,"is_pk":true}]}})",
           {"CREATE TABLE \"public\".\"t\" (\n  \"id\" int4 NOT NULL,\n  PRIMARY KEY (\"id\")\n)"}},
          {"names compare with case",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[
            {"name":"a","type":"int","nullable":true,"is_pk":false},
            {"name":"A","type":"int","nullable":true,"is_pk":false}]}})",
           {"CREATE TABLE \"s\".\"t\" (\n  \"a\" int,\n  \"A\" int\n)"}},
          {"a repeated name",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[
            {"name":"a","type":"int","nullable":true,"is_pk":false},
            {"name":"a","type":"text","nullable":true,"is_pk":false}]}})",
           error("Duplicate column name: a")},
          {"a repeated name is not trimmed",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[
            {"name":"a","type":"int","nullable":true,"is_pk":false},
            {"name":"a ","type":"text","nullable":true,"is_pk":false}]}})",
           {"CREATE TABLE \"s\".\"t\" (\n  \"a\" int,\n  \"a \" text\n)"}},
          {"no columns fails before any name",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[]}})",
           error("CREATE TABLE requires at least one column")},
          {"the table's name is checked first",
           R"({"schema":"s","name":"","action":{"op":"create","columns":[]}})",
           error("Name must not be empty")},
          {"every name is checked before any type",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[
            {"name":"a","type":"","nullable":true,"is_pk":false},
            {"name":"b;","type":"int","nullable":true,"is_pk":false}]}})",
           error("Name contains forbidden character(s): ;")},
          {"unique, not null and default in that order; the type trimmed",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[
            {"name":"c","type":"  varchar(10) ","nullable":false,"default":" 'x' ","is_pk":false,"unique":true}]}})",
           {"CREATE TABLE \"s\".\"t\" (\n  \"c\" varchar(10) UNIQUE NOT NULL DEFAULT 'x'\n)"}},
          {"a null default and unique as absent",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[
            {"name":"c","type":"int","nullable":true,"default":null,"is_pk":false,"unique":null},
            {"name":"d","type":"int","nullable":true,"is_pk":false,"unique":false}]}})",
           {"CREATE TABLE \"s\".\"t\" (\n  \"c\" int,\n  \"d\" int\n)"}},
          {"a blank default",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[
            {"name":"c","type":"int","nullable":true,"default":"  ","is_pk":false}]}})",
           error("Expression must not be empty")},
          {"two key columns in column order",
           R"({"schema":"s","name":"t","action":{"op":"create","columns":[
            {"name":"b","type":"int","nullable":false,"is_pk":true},
            {"name":"x","type":"int","nullable":true,"is_pk":false},
            {"name":"a","type":"int","nullable":false,"is_pk":true}]}})",
           {"CREATE TABLE \"s\".\"t\" (\n  \"b\" int NOT NULL,\n  \"x\" int,\n  \"a\" int NOT "
            "NULL,\n"
            "  PRIMARY KEY (\"b\", \"a\")\n)"}},
          {"tablespace null, then absent",
           R"({"schema":"s","name":"t","action":{"op":"create","tablespace":null,"columns":[
            {"name":"a","type":"int","nullable":true,"is_pk":false}]}})",
           {"CREATE TABLE \"s\".\"t\" (\n  \"a\" int\n)"}},
          {"a tablespace",
           R"({"schema":"s","name":"t","action":{"op":"create","tablespace":"fast","columns":[
            {"name":"a","type":"int","nullable":true,"is_pk":false}]}})",
           {"CREATE TABLE \"s\".\"t\" (\n  \"a\" int\n) TABLESPACE \"fast\""}},
          {"an empty tablespace",
           R"({"schema":"s","name":"t","action":{"op":"create","tablespace":"","columns":[
            {"name":"a","type":"int","nullable":true,"is_pk":false}]}})",
           error("Name must not be empty")},
          {"foreign_keys null is refused",
           R"({"schema":"s","name":"t","action":{"op":"create","foreign_keys":null,"columns":[
            {"name":"a","type":"int","nullable":true,"is_pk":false}]}})",
           error("invalid type: null, expected a sequence")},
      });
}

// One nullable, non-key column, so the statement holds nothing but "a" int ahead of the foreign
// key. There is no trailing comma; with_key supplies it.
constexpr const char* kOneColumn =
    R"("columns":[{"name":"a","type":"int","nullable":true,"is_pk":false}])";

// Takes the foreign key as a complete JSON object. The first literal is wrapped in std::string
// because kOneColumn is a plain pointer, and two character pointers cannot be joined with +.
std::string with_key(const std::string& key) {
  return std::string(R"({"schema":"s","name":"t","action":{"op":"create",)") + kOneColumn +
         R"(,"foreign_keys":[)" + key + "]}}";
}

// Source columns are checked before the referenced schema, and so are the referenced columns: each
// of those cases also has an empty ref_schema, yet the message names the forbidden character in
// the column.
TEST(TableStatements, ForeignKeys) {
  // Ends with the comma and indentation that precede the next line of the table, so each
  // expectation starts at FOREIGN KEY and closes the parenthesis itself.
  const std::string head = "CREATE TABLE \"s\".\"t\" (\n  \"a\" int,\n  ";
  // Referential actions must match exactly: lower case, an empty string and a doubled inner blank
  // are all refused. initially_deferred has an effect only together with deferrable, and
  // deferrable alone writes just that word. Column lists are not matched against anything: two
  // source columns may point to one referenced column, and "b" is accepted although the table has
  // only "a".
  expect_cases(
      "table",
      {
          {"plain",
           with_key(R"({"columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":["id"]})"),
           {head + "FOREIGN KEY (\"a\") REFERENCES \"r\".\"p\" (\"id\")\n)"}},
          {"actions, deferred",
           with_key(R"({"columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":["id"],
                    "on_delete":"CASCADE","on_update":"SET NULL","deferrable":true,"initially_deferred":true})"),
           {head +
            "FOREIGN KEY (\"a\") REFERENCES \"r\".\"p\" (\"id\") ON DELETE CASCADE ON UPDATE "
            "SET NULL DEFERRABLE INITIALLY DEFERRED\n)"}},
          {"deferrable alone",
           with_key(
               R"({"columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":["id"],"deferrable":true})"),
           {head + "FOREIGN KEY (\"a\") REFERENCES \"r\".\"p\" (\"id\") DEFERRABLE\n)"}},
          {"initially deferred without deferrable",
           with_key(
               R"({"columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":["id"],"initially_deferred":true})"),
           {head + "FOREIGN KEY (\"a\") REFERENCES \"r\".\"p\" (\"id\")\n)"}},
          {"lengths are not compared",
           with_key(
               R"({"columns":["a","b"],"ref_schema":"r","ref_table":"p","ref_columns":["id"]})"),
           {head + "FOREIGN KEY (\"a\", \"b\") REFERENCES \"r\".\"p\" (\"id\")\n)"}},
          {"no referenced columns",
           with_key(R"({"columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":[]})"),
           error("FOREIGN KEY requires source and referenced columns")},
          {"columns are checked before the referenced table",
           with_key(R"({"columns":["a'"],"ref_schema":"","ref_table":"p","ref_columns":["id"]})"),
           error("Name contains forbidden character(s): '")},
          {"referenced columns before the referenced schema",
           with_key(R"({"columns":["a"],"ref_schema":"","ref_table":"p","ref_columns":["i--d"]})"),
           error("Name contains forbidden character(s): --")},
          {"the referenced schema before the table",
           with_key(R"({"columns":["a"],"ref_schema":" ","ref_table":"","ref_columns":["id"]})"),
           error("Name must not be empty")},
          {"a lower-case action",
           with_key(
               R"({"columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":["id"],"on_delete":"cascade"})"),
           error("Invalid referential action: cascade")},
          {"an empty action",
           with_key(
               R"({"columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":["id"],"on_update":""})"),
           error("Invalid referential action: ")},
          {"two blanks inside an action",
           with_key(
               R"({"columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":["id"],"on_delete":"NO  ACTION"})"),
           error("Invalid referential action: NO  ACTION")},
      });
}

// The wanted columns come first and the previous ones second; swapping them reverses the meaning
// of a case. Both are comma-separated objects without brackets, and an empty string makes an empty
// list.
std::string edit(const std::string& columns, const std::string& old_columns) {
  return R"({"schema":"s","name":"t","action":{"op":"edit","columns":[)" + columns +
         R"(],"old_columns":[)" + old_columns + "]}}";
}

// The column is never a key and has no unique member, so the case that changes those two writes
// its JSON by hand.
std::string col(const std::string& name, const std::string& type, bool nullable = true,
                const std::string& default_json = "") {
  std::string out = R"({"name":")" + name + R"(","type":")" + type + R"(","nullable":)" +
                    (nullable ? "true" : "false") + R"(,"is_pk":false)";
  // The default is raw JSON and a string value needs its own quotes: the argument "\"1\"" gives
  // "default":"1". An empty argument omits the key, which differs from passing an empty JSON
  // string.
  if (!default_json.empty()) out += R"(,"default":)" + default_json;
  return out + "}";
}

// A column whose name changed while its type stayed the same in the same position is expected as a
// rename, c to d for instance. If the type changed too, as from b text to x bigint, the new column
// is added and then the old one dropped. Only the wanted columns are validated: the old name "x;"
// passes, while the empty new type is refused.
TEST(TableStatements, Edit) {
  const std::string alter = "ALTER TABLE \"s\".\"t\" ";
  // The middle column has another type than its neighbours; the rename case changes only the last
  // name against this list.
  const std::string abc = col("a", "int") + "," + col("b", "text") + "," + col("c", "int");
  // Changes to one column come out as type, then default, then nullability. Types are compared
  // after trimming, defaults before it, so "1 " against "1" sets the default again, written as 1.
  // In the a,b into c,a case the order of the renames matters: a has to become c before b can take
  // the name a. The new a is text while the old a was int, and a type change follows as well.
  expect_cases(
      "table",
      {
          {"equal lists", edit(abc, abc), {}},
          {"only the third name changed",
           edit(col("a", "int") + "," + col("b", "text") + "," + col("d", "int"), abc),
           {alter + "RENAME COLUMN \"c\" TO \"d\""}},
          {"name and type changed at once",
           edit(col("a", "int") + "," + col("x", "bigint"),
                col("a", "int") + "," + col("b", "text")),
           {alter + "ADD COLUMN \"x\" bigint", alter + "DROP COLUMN \"b\""}},
          {"types differing by blanks only", edit(col("a", " int "), col("a", "int")), {}},
          {"a default taken away",
           edit(col("a", "int"), col("a", "int", true, "\"1\"")),
           {alter + "ALTER COLUMN \"a\" DROP DEFAULT"}},
          {"a default given, trimmed",
           edit(col("a", "int", true, "\" 2 \""), col("a", "int")),
           {alter + "ALTER COLUMN \"a\" SET DEFAULT 2"}},
          {"a default changed by blanks only is set again",
           edit(col("a", "int", true, "\"1 \""), col("a", "int", true, "\"1\"")),
           {alter + "ALTER COLUMN \"a\" SET DEFAULT 1"}},
          {"a bad new default", edit(col("a", "int", true, "\"1;\""), col("a", "int")),
           error("Expression must not end with ';'")},
          {"nullability both ways",
           edit(col("a", "int", false) + "," + col("b", "int", true),
                col("a", "int", true) + "," + col("b", "int", false)),
           {alter + "ALTER COLUMN \"a\" SET NOT NULL", alter + "ALTER COLUMN \"b\" DROP NOT NULL"}},
          {"type, default and nullability in that order",
           edit(col("a", "bigint", false, "\"0\""), col("a", "int")),
           {alter + "ALTER COLUMN \"a\" TYPE bigint", alter + "ALTER COLUMN \"a\" SET DEFAULT 0",
            alter + "ALTER COLUMN \"a\" SET NOT NULL"}},
          {"no old columns: everything is added",
           edit(col("a", "int") + "," + col("b", "text", false), ""),
           {alter + "ADD COLUMN \"a\" int", alter + "ADD COLUMN \"b\" text NOT NULL"}},
          {"a,b into c,a",
           edit(col("c", "int") + "," + col("a", "text"), col("a", "int") + "," + col("b", "text")),
           {alter + "RENAME COLUMN \"a\" TO \"c\"", alter + "RENAME COLUMN \"b\" TO \"a\"",
            alter + "ALTER COLUMN \"a\" TYPE text"}},
          {"the new names are checked first, old ones never",
           edit(col("a", "int") + "," + col("b", ""), col("x;", "int")),
           error("Column type must not be empty")},
          {"key and unique changes write nothing",
           edit(R"({"name":"a","type":"int","nullable":true,"is_pk":true,"unique":true})",
                col("a", "int")),
           {}},
          {"a column dropped",
           edit(col("a", "int"), col("a", "int") + "," + col("b", "int")),
           {alter + "DROP COLUMN \"b\""}},
      });
}

// Forcing row level security takes two statements because in PostgreSQL FORCE alone does not
// enable it. The setting is matched exactly, and an unknown value such as "Force" yields no
// statements instead of an error. A tablespace change comes before the row security one.
TEST(TableStatements, OptionsAndDrop) {
  const std::string t = "\"s\".\"t\"";
  // Keys of another op are ignored: rls inside an edit does nothing, and drop accepts columns
  // being a number. A double quote in the table's name is refused, not escaped by doubling.
  expect_cases(
      "table",
      {
          {"rls force",
           R"({"schema":"s","name":"t","action":{"op":"options","rls":"force"}})",
           {"ALTER TABLE " + t + " ENABLE ROW LEVEL SECURITY",
            "ALTER TABLE " + t + " FORCE ROW LEVEL SECURITY"}},
          {"rls Force", R"({"schema":"s","name":"t","action":{"op":"options","rls":"Force"}})", {}},
          {"tablespace then disable",
           R"({"schema":"s","name":"t","action":{"op":"options","tablespace":"ts","rls":"disable"}})",
           {"ALTER TABLE " + t + " SET TABLESPACE \"ts\"",
            "ALTER TABLE " + t + " DISABLE ROW LEVEL SECURITY"}},
          {"enable",
           R"({"schema":"s","name":"t","action":{"op":"options","rls":"enable","tablespace":null}})",
           {"ALTER TABLE " + t + " ENABLE ROW LEVEL SECURITY"}},
          {"nothing", R"({"schema":"s","name":"t","action":{"op":"options"}})", {}},
          {"an edit ignores the option keys",
           R"({"schema":"s","name":"t","action":{"op":"edit","rls":"force","columns":[],"old_columns":[]}})",
           {}},
          {"drop",
           R"({"schema":"s","name":"t","action":{"op":"drop","columns":5}})",
           {"DROP TABLE " + t}},
          {"drop of a name with a double quote",
           R"({"schema":"s","name":"a\"b","action":{"op":"drop"}})",
           error("Name contains forbidden character(s): \"")},
      });
}

TEST(TableStatements, ColDefIsTheRebuildsColumnLine) {
  // The type is trimmed here too, and the default expression is copied with its quotes intact. The
  // true after the default leaves no trace in the line, in keeping with key columns being listed
  // in a separate PRIMARY KEY line when a table is created.
  TableColumn column{"id", " bigint ", false, std::string("nextval('s')"), true, std::nullopt};
  EXPECT_EQ(col_def(column), "\"id\" bigint NOT NULL DEFAULT nextval('s')");
  // Only the name changes, so the failure that follows can come from nothing else in the column.
  // The result then carries a message in place of the text.
  column.name = "";
  EXPECT_EQ(col_def(column).error(), "Name must not be empty");
}

}  // namespace
}  // namespace marovent::db::object_crud
