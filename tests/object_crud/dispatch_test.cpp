/*
 * Pins how build_ddl picks a builder from the kind and how the JSON parameters are read before any
 * SQL is made. The kind is matched first, then the record and its tagged action are read, and only
 * a complete record yields statements. A failure at any of these steps comes back as a message,
 * which the tests compare whole through build() and error(). The record's shape is as much a
 * contract here as the SQL, since callers see the reader's messages as they are.
 */
#include <gtest/gtest.h>

#include "build_case.hpp"

namespace marovent::db::object_crud {
namespace {

using testing::build;
using testing::error;

// The kind is neither trimmed nor case-folded, and the refusal repeats it exactly, including a
// trailing space.
TEST(BuildDdl, KindsAreComparedByteForByte) {
  const std::string drop = R"({"schema":"s","name":"t","action":{"op":"drop"}})";
  EXPECT_EQ(build("Table", drop), error("Unsupported object kind: Table"));
  EXPECT_EQ(build("", drop), error("Unsupported object kind: "));
  EXPECT_EQ(build("table ", drop), error("Unsupported object kind: table "));
  EXPECT_EQ(build("schema", drop), error("Unsupported object kind: schema"));
  // The same parameters succeed under the exact kind, which shows that the refusals above came
  // from the kind alone.
  EXPECT_EQ(build("table", drop), (testing::Outcome{"DROP TABLE \"s\".\"t\""}));
}

// The flag in the parameters contradicts the kind in both calls, and the kind wins. The flag must
// still be a readable field of the record.
TEST(BuildDdl, TheKindPicksFunctionOrProcedure) {
  const std::string drop_as_procedure =
      R"({"schema":"s","name":"f","is_procedure":true,"action":{"op":"drop","arg_types":[]}})";
  const std::string drop_as_function =
      R"({"schema":"s","name":"f","is_procedure":false,"action":{"op":"drop","arg_types":[]}})";
  EXPECT_EQ(build("function", drop_as_procedure),
            (testing::Outcome{"DROP FUNCTION \"s\".\"f\"()"}));
  EXPECT_EQ(build("procedure", drop_as_function),
            (testing::Outcome{"DROP PROCEDURE \"s\".\"f\"()"}));
}

// The reader's own texts reach the caller unchanged.
TEST(BuildDdl, ReaderTexts) {
  // Holds the kind and raw JSON to pass in and the bare message expected back; error() wraps that
  // message for the comparison.
  struct Case {
    std::string kind, params, message;
  };
  // The list of known ops is worded by its length: one pair is joined with "or", while longer
  // lists start with "one of". In the array form the count leaves out the tag, so
  // ["grant","table"] has length 1 against the 6 fields of a grant. A null is a wrong type for a
  // boolean, not a missing field, and numbers are not converted: "3" and 2.5 are both refused
  // where an i64 is expected, and a sequence's increment must be a string.
  const Case cases[] = {
      {"table", R"({"name":"t","action":{"op":"drop"}})", "missing field `schema`"},
      {"view", R"({"schema":"s","name":"v","action":{"op":"drop"}})",
       "missing field `materialized`"},
      {"role", R"({"schema":"","name":"r","action":{}})", "missing field `op`"},
      {"index",
       R"({"schema":"s","table":"t","name":"i","action":{"op":"create","unique":true,"columns":[]}})",
       "missing field `method`"},
      // an unknown op, with one, two and many ops known
      {"index", R"({"schema":"s","table":"t","name":"i","action":{"op":"alter"}})",
       "unknown variant `alter`, expected `create` or `drop`"},
      {"function", R"({"schema":"s","name":"f","is_procedure":false,"action":{"op":"create"}})",
       "unknown variant `create`, expected `create_or_replace` or `drop`"},
      {"role", R"({"schema":"","name":"r","action":{"op":"alter"}})",
       "unknown variant `alter`, expected one of `create`, `edit`, `drop`, `grant`, `revoke`"},
      {"view", R"({"schema":"s","name":"v","materialized":false,"action":{"op":"REFRESH"}})",
       "unknown variant `REFRESH`, expected one of `create`, `replace`, `refresh`, `drop`"},
      {"enum", R"({"schema":"s","name":"e","action":{"op":"rename type","new_name":"x"}})",
       "unknown variant `rename type`, expected one of `create`, `rename_type`, `add_value`, "
       "`rename_value`, `drop`"},
      // a wrong type for the record, the action, a variant and a single field
      {"index", R"("index")", "invalid type: string \"index\", expected struct IndexParams"},
      {"trigger", "5", "invalid type: integer `5`, expected struct TriggerParams"},
      {"role", R"({"schema":"","name":"r","action":"drop"})",
       "invalid type: string \"drop\", expected internally tagged enum RoleAction"},
      {"role", R"({"schema":"","name":"r","action":{"op":5}})",
       "invalid type: integer `5`, expected variant identifier"},
      {"role", R"({"schema":"","name":"r","action":["grant","table"]})",
       "invalid length 1, expected struct variant RoleAction::Grant with 6 elements"},
      {"constraint", R"({"schema":"s","table":"t","name":"c","action":["check",1]})",
       "invalid type: integer `1`, expected a string"},
      {"role",
       R"({"schema":"","name":"r","action":{"op":"create","login":true,"superuser":false,
           "createdb":false,"createrole":false,"inherit":true,"replication":false,"bypassrls":false,
           "connection_limit":2.5,"valid_until":"","password":"","members":[]}})",
       "invalid type: floating point `2.5`, expected i64"},
      {"role",
       R"({"schema":"","name":"r","action":{"op":"edit","login":true,"superuser":false,
           "createdb":false,"createrole":false,"inherit":true,"replication":false,"bypassrls":false,
           "connection_limit":"3","valid_until":"","password":"","members":[]}})",
       "invalid type: string \"3\", expected i64"},
      {"role",
       R"({"schema":"","name":"r","action":{"op":"edit","login":true,"superuser":false,
           "createdb":false,"createrole":false,"inherit":true,"replication":false,"bypassrls":false,
           "connection_limit":3,"valid_until":"","password":""}})",
       "missing field `members`"},
      {"sequence",
       R"({"schema":"s","name":"q","action":{"op":"create","increment":1,"cycle":false}})",
       "invalid type: integer `1`, expected a string"},
      {"sequence", R"({"schema":"s","name":"q","action":{"op":"create","increment":"1"}})",
       "missing field `cycle`"},
      {"table",
       R"({"schema":"s","name":"t","action":{"op":"create","columns":[{"name":"a","type":"int","nullable":"yes","is_pk":false}]}})",
       "invalid type: string \"yes\", expected a boolean"},
      {"view", R"({"schema":"s","name":"v","materialized":null,"action":{"op":"drop"}})",
       "invalid type: null, expected a boolean"},
  };
  // The parameters are printed on failure, since many cases share a kind and differ only in one
  // field.
  for (const auto& c : cases) EXPECT_EQ(build(c.kind, c.params), error(c.message)) << c.params;
}

// Arrays are read by position, in the order of the record's fields, and an action array starts
// with its op: ["restart","7"] is the op and then its one value. The two forms can be mixed, as in
// the extension case, where an array record holds an object action.
TEST(BuildDdl, RecordsReadFromTheArrayForm) {
  EXPECT_EQ(build("sequence", R"(["s","q",["restart","7"]])"),
            (testing::Outcome{"ALTER SEQUENCE \"s\".\"q\" RESTART WITH 7"}));
  EXPECT_EQ(build("extension", R"(["public","hstore",{"op":"drop"}])"),
            (testing::Outcome{"DROP EXTENSION \"hstore\""}));
  EXPECT_EQ(build("view", R"(["s","v",true,["refresh"]])"),
            (testing::Outcome{"REFRESH MATERIALIZED VIEW \"s\".\"v\""}));
  // A record array must have its full length. A view has 4 fields, so giving just the schema and
  // name fails on the count before any single field is named as missing.
  EXPECT_EQ(build("view", R"(["s","v"])"),
            error("invalid length 2, expected struct ViewParams with 4 elements"));
}

// The labels value would be of the wrong type for a create, but a drop has no such field, so it is
// skipped without its type being looked at.
TEST(BuildDdl, UnknownKeysAreIgnoredAtEveryLevel) {
  EXPECT_EQ(
      build("enum", R"({"extra":1,"schema":"s","name":"e","action":{"op":"drop","labels":5}})"),
      (testing::Outcome{"DROP TYPE \"s\".\"e\""}));
}

}  // namespace
}  // namespace marovent::db::object_crud
