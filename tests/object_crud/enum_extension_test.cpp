/*
 * Pins the SQL for enum types and extensions, one case for each op and for the edges of its
 * values. Small helpers wrap an action's JSON in a full record, and expect_cases sends each record
 * through the builder under the given kind and compares either the list of statements or the
 * error. Enum labels and extension versions both end up as string literals but follow different
 * rules: labels are trimmed and must not be blank, versions are written as given.
 */
#include <gtest/gtest.h>

#include "build_case.hpp"
#include "db/schema/objects/kinds.hpp"

namespace marovent::db::object_crud {
namespace {

using testing::error;
using testing::expect_cases;

// The action is spliced in as raw JSON and the name without escaping, so a name passed here must
// already be valid inside a JSON string.
std::string enum_type(const std::string& action, const std::string& name = "mood") {
  return R"({"schema":"public","name":")" + name + R"(","action":)" + action + "}";
}

TEST(EnumStatements, EachOp) {
  const std::string t = "\"public\".\"mood\"";
  // Each case is a label for failure output, the parameters and the expected outcome. Labels are
  // trimmed and then quoted, with inner single quotes doubled and backslashes kept as they are.
  // Repeats are not removed, even those that become equal by trimming: "  ok " and "ok" give 'ok'
  // twice. A null before or after counts as absent, while an empty string is a given label and is
  // refused. The type's name is checked before its labels, so when both are blank the message is
  // about the name.
  expect_cases(
      "enum",
      {
          {"create",
           enum_type(R"({"op":"create","labels":["sad","ok","it's"]})"),
           {"CREATE TYPE " + t + " AS ENUM ('sad', 'ok', 'it''s')"}},
          {"create with no labels",
           enum_type(R"({"op":"create","labels":[]})"),
           {"CREATE TYPE " + t + " AS ENUM ()"}},
          {"labels trimmed, repeats kept",
           enum_type(R"({"op":"create","labels":["  ok ","ok","a\\b;\""]})"),
           {"CREATE TYPE " + t + " AS ENUM ('ok', 'ok', 'a\\b;\"')"}},
          {"a blank label", enum_type(R"({"op":"create","labels":["a","  "]})"),
           error("Enum label must not be empty")},
          {"add a value",
           enum_type(R"({"op":"add_value","value":"new"})"),
           {"ALTER TYPE " + t + " ADD VALUE 'new'"}},
          {"if not exists",
           enum_type(R"({"op":"add_value","value":"new","if_not_exists":true})"),
           {"ALTER TYPE " + t + " ADD VALUE IF NOT EXISTS 'new'"}},
          {"before",
           enum_type(R"({"op":"add_value","value":"new","before":"sad","after":null})"),
           {"ALTER TYPE " + t + " ADD VALUE 'new' BEFORE 'sad'"}},
          {"after",
           enum_type(R"({"op":"add_value","value":"new","after":"sad"})"),
           {"ALTER TYPE " + t + " ADD VALUE 'new' AFTER 'sad'"}},
          {"both: no position, neither tested",
           enum_type(R"({"op":"add_value","value":"new","before":" ","after":"sad"})"),
           {"ALTER TYPE " + t + " ADD VALUE 'new'"}},
          {"an empty before", enum_type(R"({"op":"add_value","value":"new","before":""})"),
           error("Enum label must not be empty")},
          {"rename a value, trimmed",
           enum_type(R"({"op":"rename_value","from":" a ","to":"b "})"),
           {"ALTER TYPE " + t + " RENAME VALUE 'a' TO 'b'"}},
          {"a blank from", enum_type(R"({"op":"rename_value","from":"","to":"x"})"),
           error("Enum label must not be empty")},
          {"rename the type",
           enum_type(R"({"op":"rename_type","new_name":"other"})"),
           {"ALTER TYPE " + t + " RENAME TO \"other\""}},
          {"rename the type to a bad name", enum_type(R"({"op":"rename_type","new_name":"a;b"})"),
           error("Name contains forbidden character(s): ;")},
          {"drop", enum_type(R"({"op":"drop","labels":["x"]})"), {"DROP TYPE " + t}},
          {"an empty name before blank labels", enum_type(R"({"op":"create","labels":[" "]})", ""),
           error("Name must not be empty")},
          {"no if_not_exists key is false; a null one is refused",
           enum_type(R"({"op":"add_value","value":"v","if_not_exists":null})"),
           error("invalid type: null, expected a boolean")},
      });
  // The check returns the finished literal, not just the trimmed text, so a caller must not quote
  // it again.
  EXPECT_EQ(validate_enum_label("  x'y "), "'x''y'");
}

// The defaults keep most cases down to their action; the schema and name are open to change
// because both are checked.
std::string extension(const std::string& action, const std::string& schema = "public",
                      const std::string& name = "hstore") {
  return R"({"schema":")" + schema + R"(","name":")" + name + R"(","action":)" + action + "}";
}

TEST(ExtensionStatements, EachOp) {
  const std::string create = "CREATE EXTENSION IF NOT EXISTS \"hstore\" WITH SCHEMA \"public\"";
  // A version is written whenever it is not null, so an empty one gives VERSION '' while null
  // leaves the clause out. Only its quotes are changed: 1'2 becomes '1''2'. A single hyphen in a
  // name passes, as in uuid-ossp, but two in a row are refused as a forbidden token. A drop writes
  // no schema, yet an empty schema still fails it, so the schema is checked whatever the op.
  expect_cases(
      "extension",
      {
          {"create", extension(R"({"op":"create"})"), {create}},
          {"a version",
           extension(R"({"op":"create","version":"1.1"})"),
           {create + " VERSION '1.1'"}},
          {"version null", extension(R"({"op":"create","version":null})"), {create}},
          {"a version with a quote",
           extension(R"({"op":"create","version":"1'2"})"),
           {create + " VERSION '1''2'"}},
          {"a blank version",
           extension(R"({"op":"create","version":"  "})"),
           {create + " VERSION '  '"}},
          {"an empty version",
           extension(R"({"op":"create","version":""})"),
           {create + " VERSION ''"}},
          {"a hyphen",
           extension(R"({"op":"create"})", "public", "uuid-ossp"),
           {"CREATE EXTENSION IF NOT EXISTS \"uuid-ossp\" WITH SCHEMA \"public\""}},
          {"two hyphens", extension(R"({"op":"create"})", "public", "a--b"),
           error("Name contains forbidden character(s): --")},
          {"set schema",
           extension(R"({"op":"set_schema","new_schema":"extensions"})"),
           {"ALTER EXTENSION \"hstore\" SET SCHEMA \"extensions\""}},
          {"a blank new schema", extension(R"({"op":"set_schema","new_schema":" "})"),
           error("Name must not be empty")},
          {"drop", extension(R"({"op":"drop","version":"1"})"), {"DROP EXTENSION \"hstore\""}},
          {"drop with an empty schema", extension(R"({"op":"drop"})", ""),
           error("Name must not be empty")},
          {"no new schema", extension(R"({"op":"set_schema"})"),
           error("missing field `new_schema`")},
      });
}

}  // namespace
}  // namespace marovent::db::object_crud
