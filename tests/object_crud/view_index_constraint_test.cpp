/*
 * Tests of the SQL built for views, indexes and table constraints. Each object kind has a helper
 * that places a raw JSON action inside its surrounding request, and a table of cases that
 * expect_cases checks against exact statements or error messages. Several cases contain two
 * mistakes on purpose, which pins down the order of the checks. Others pass fields that the op
 * does not use and expect them to be ignored.
 */
#include <gtest/gtest.h>

#include "build_case.hpp"

namespace marovent::db::object_crud {
namespace {

using testing::error;
using testing::expect_cases;

// The name has a default because just one case varies it. It lands inside a JSON string unescaped,
// so it must not contain quotes or backslashes.
std::string view(bool materialized, const std::string& action, const std::string& name = "v") {
  return R"({"schema":"public","name":")" + name + R"(","materialized":)" +
         (materialized ? "true" : "false") + R"(,"action":)" + action + "}";
}

// Create and replace give the same CREATE OR REPLACE VIEW for a plain view. PostgreSQL has no OR
// REPLACE for materialized views, so replacing one takes two statements, and the drop must come
// first to free the name. Refreshing a plain view is an error, but an empty name is reported
// before that.
TEST(ViewStatements, EachOpForPlainAndMaterialized) {
  const std::string v = "\"public\".\"v\"";
  // The definition is neither trimmed nor checked: leading line breaks, a final semicolon and even
  // an empty text pass through. The \n inside the raw literal is decoded by the JSON parser, so
  // the expected text has a blank line after AS. Op names are matched with case.
  expect_cases(
      "view",
      {
          {"create plain",
           view(false, R"({"op":"create","definition":"SELECT 1"})"),
           {"CREATE OR REPLACE VIEW " + v + " AS\nSELECT 1"}},
          {"create materialized",
           view(true, R"({"op":"create","definition":"SELECT 1"})"),
           {"CREATE MATERIALIZED VIEW " + v + " AS\nSELECT 1"}},
          {"replace materialized",
           view(true, R"({"op":"replace","definition":"SELECT 2"})"),
           {"DROP MATERIALIZED VIEW " + v, "CREATE MATERIALIZED VIEW " + v + " AS\nSELECT 2"}},
          {"replace plain",
           view(false, R"({"op":"replace","definition":"SELECT 2"})"),
           {"CREATE OR REPLACE VIEW " + v + " AS\nSELECT 2"}},
          {"refresh plain", view(false, R"({"op":"refresh"})"),
           error("Cannot REFRESH a non-materialized view")},
          {"refresh plain without a name", view(false, R"({"op":"refresh"})", ""),
           error("Name must not be empty")},
          {"refresh materialized",
           view(true, R"({"op":"refresh"})"),
           {"REFRESH MATERIALIZED VIEW " + v}},
          {"drop plain", view(false, R"({"op":"drop","definition":"x"})"), {"DROP VIEW " + v}},
          {"drop materialized", view(true, R"({"op":"drop"})"), {"DROP MATERIALIZED VIEW " + v}},
          {"the definition is verbatim",
           view(false, R"({"op":"create","definition":"\n  -- c\n SELECT 1;"})"),
           {"CREATE OR REPLACE VIEW " + v + " AS\n\n  -- c\n SELECT 1;"}},
          {"an empty definition",
           view(false, R"({"op":"create","definition":""})"),
           {"CREATE OR REPLACE VIEW " + v + " AS\n"}},
          {"an op in capitals", view(false, R"({"op":"Create","definition":""})"),
           error(
               "unknown variant `Create`, expected one of `create`, `replace`, `refresh`, `drop`")},
      });
}

// The table can be varied because it is checked for both ops, including drop, whose statement does
// not mention it.
std::string index(const std::string& action, const std::string& table = "t") {
  return R"({"schema":"s","table":")" + table + R"(","name":"Ix","action":)" + action + "}";
}

// Column names are quoted without being refused: a"b becomes "a""b", c;d is kept, and repeated
// columns stay in the given order. A bad table is reported before missing columns, and those
// before a bad predicate.
TEST(IndexStatements, CreateAndDrop) {
  const std::string on = " ON \"s\".\"t\"";
  // A blank method omits USING; otherwise it is trimmed and quoted. A blank predicate counts as
  // absent, and a semicolon at its end is refused even with blanks after it. Drop qualifies the
  // index with the schema, since an index is named within a schema and not within its table.
  expect_cases(
      "index",
      {
          {"plain",
           index(R"({"op":"create","unique":false,"method":"","columns":["a"]})"),
           {"CREATE INDEX \"Ix\"" + on + " (\"a\")"}},
          {"unique",
           index(R"({"op":"create","unique":true,"method":"  ","columns":["a"],"predicate":null})"),
           {"CREATE UNIQUE INDEX \"Ix\"" + on + " (\"a\")"}},
          {"a method, trimmed and quoted",
           index(R"({"op":"create","unique":false,"method":" gin ","columns":["doc"]})"),
           {"CREATE INDEX \"Ix\"" + on + " USING \"gin\" (\"doc\")"}},
          {"columns as given",
           index(R"({"op":"create","unique":false,"method":"","columns":["b","a","b"]})"),
           {"CREATE INDEX \"Ix\"" + on + " (\"b\", \"a\", \"b\")"}},
          {"odd column names are quoted",
           index(R"({"op":"create","unique":false,"method":"","columns":["a\"b","c;d"]})"),
           {"CREATE INDEX \"Ix\"" + on + " (\"a\"\"b\", \"c;d\")"}},
          {"a predicate, trimmed",
           index(
               R"({"op":"create","unique":false,"method":"btree","columns":["a"],"predicate":"  a > 0 "})"),
           {"CREATE INDEX \"Ix\"" + on + " USING \"btree\" (\"a\") WHERE a > 0"}},
          {"a blank predicate",
           index(R"({"op":"create","unique":false,"method":"","columns":["a"],"predicate":" \t"})"),
           {"CREATE INDEX \"Ix\"" + on + " (\"a\")"}},
          {"a predicate ending with a semicolon",
           index(
               R"({"op":"create","unique":false,"method":"","columns":["a"],"predicate":"a > 0;  "})"),
           error("Expression must not end with ';'")},
          {"no columns before a bad predicate",
           index(R"({"op":"create","unique":false,"method":"","columns":[],"predicate":"a;"})"),
           error("Index requires at least one column")},
          {"a bad table before no columns",
           index(R"({"op":"create","unique":false,"method":"","columns":[]})", "t;"),
           error("Name contains forbidden character(s): ;")},
          {"no unique", index(R"({"op":"create","method":"","columns":["a"]})"),
           error("missing field `unique`")},
          {"drop", index(R"({"op":"drop","columns":7})"), {"DROP INDEX \"s\".\"Ix\""}},
          {"drop with an empty table", index(R"({"op":"drop"})", ""),
           error("Name must not be empty")},
      });
}

// The name comes first as it varies by case: foreign keys may leave it blank, and others use an
// empty one to provoke an error.
std::string constraint(const std::string& name, const std::string& action) {
  return R"({"schema":"s","table":"t","name":")" + name + R"(","action":)" + action + "}";
}

// When two things are wrong, check reports the name before the expression, while unique reports
// missing columns before the name. A blank name on a foreign key is accepted and drops the
// CONSTRAINT clause, leaving the server to choose one. Names that are kept are not trimmed: " u "
// keeps its blanks inside the quotes.
TEST(ConstraintStatements, EachOp) {
  const std::string alter = "ALTER TABLE \"s\".\"t\" ";
  // Has no braces, so cases can append further members before closing the object. It pairs two
  // source columns with one referenced column, and the lengths are not compared.
  const std::string fk =
      R"("op":"foreign_key","columns":["a","b"],"ref_schema":"r","ref_table":"p","ref_columns":["id"])";
  // A deferrable key always states its initial mode here, INITIALLY IMMEDIATE or INITIALLY
  // DEFERRED, and initially_deferred without deferrable writes nothing. Fields are typed per op:
  // drop ignores "columns":[1], whereas unique fails on a string where it needs a list.
  expect_cases(
      "constraint",
      {
          {"check, trimmed",
           constraint("ck", R"({"op":"check","expression":"  qty > 0 "})"),
           {alter + "ADD CONSTRAINT \"ck\" CHECK (qty > 0)"}},
          {"check with a blank expression", constraint("ck", R"({"op":"check","expression":" "})"),
           error("Expression must not be empty")},
          {"check with a bad name first", constraint("", R"({"op":"check","expression":" "})"),
           error("Name must not be empty")},
          {"unique",
           constraint(" u ", R"({"op":"unique","columns":["a","b\"c"]})"),
           {alter + "ADD CONSTRAINT \" u \" UNIQUE (\"a\", \"b\"\"c\")"}},
          {"unique without columns before the name",
           constraint("", R"({"op":"unique","columns":[]})"),
           error("UNIQUE constraint requires a column")},
          {"primary key",
           constraint("pk", R"({"op":"primary_key","columns":["id"]})"),
           {alter + "ADD CONSTRAINT \"pk\" PRIMARY KEY (\"id\")"}},
          {"primary key without columns", constraint("pk", R"({"op":"primary_key","columns":[]})"),
           error("PRIMARY KEY requires a column")},
          {"foreign key, server-named",
           constraint("  ", "{" + fk + "}"),
           {alter + "ADD FOREIGN KEY (\"a\", \"b\") REFERENCES \"r\".\"p\" (\"id\")"}},
          {"foreign key, named, with actions and deferrable",
           constraint(
               "fk",
               "{" + fk + R"(,"on_delete":"CASCADE","on_update":"SET NULL","deferrable":true})"),
           {alter +
            "ADD CONSTRAINT \"fk\" FOREIGN KEY (\"a\", \"b\") REFERENCES \"r\".\"p\" (\"id\") "
            "ON DELETE CASCADE ON UPDATE SET NULL DEFERRABLE INITIALLY IMMEDIATE"}},
          {"foreign key deferred",
           constraint("", "{" + fk + R"(,"deferrable":true,"initially_deferred":true})"),
           {alter + "ADD FOREIGN KEY (\"a\", \"b\") REFERENCES \"r\".\"p\" (\"id\") DEFERRABLE "
                    "INITIALLY DEFERRED"}},
          {"initially deferred without deferrable",
           constraint("", "{" + fk + R"(,"deferrable":false,"initially_deferred":true})"),
           {alter + "ADD FOREIGN KEY (\"a\", \"b\") REFERENCES \"r\".\"p\" (\"id\")"}},
          {"a lower-case action", constraint("", "{" + fk + R"(,"on_delete":"cascade"})"),
           error("Invalid referential action: cascade")},
          {"an empty action", constraint("", "{" + fk + R"(,"on_update":""})"),
           error("Invalid referential action: ")},
          {"no referenced columns",
           constraint(
               "",
               R"({"op":"foreign_key","columns":["a"],"ref_schema":"r","ref_table":"p","ref_columns":[]})"),
           error("FOREIGN KEY requires source and referenced columns")},
          {"a bad referenced table",
           constraint(
               "",
               R"({"op":"foreign_key","columns":["a"],"ref_schema":"r","ref_table":"p'","ref_columns":["x"]})"),
           error("Name contains forbidden character(s): '")},
          {"drop",
           constraint("c", R"({"op":"drop","columns":[1]})"),
           {alter + "DROP CONSTRAINT \"c\""}},
          {"a wrong variant type", constraint("c", R"({"op":"unique","columns":"a"})"),
           error("invalid type: string \"a\", expected a sequence")},
      });
}

}  // namespace
}  // namespace marovent::db::object_crud
