/*
 * Table-driven tests that turn JSON requests for sequences, routines and triggers into SQL and
 * compare the result with the expected text. The string helpers wrap an action object in the
 * schema and name around it, so a case spells out only the part it varies. Each case pairs a label
 * and a request with either the list of statements it must yield or an error message, and
 * expect_cases receives the object kind for the whole table. Dollar quoting is also tested on its
 * own, as a property that must hold for awkward function bodies.
 */
#include <gtest/gtest.h>

#include "build_case.hpp"
#include "db/schema/objects/kinds.hpp"

namespace marovent::db::object_crud {
namespace {

using testing::error;
using testing::expect_cases;

// The action is spliced in as raw JSON, without quotes around it, so callers must pass a complete
// object: {"op":"drop"} becomes {"schema":"s","name":"n","action":{"op":"drop"}}.
std::string sequence(const std::string& action) {
  return R"({"schema":"s","name":"n","action":)" + action + "}";
}

// Sequence numbers travel as JSON strings and come back digit for digit: "007" stays 007, and
// 9223372036854775807 never has to pass through a JSON number. Digits with an optional leading
// minus are accepted; a plus sign, fraction, exponent, trailing blank, lone minus or empty text is
// refused. A real JSON number fails earlier, while the request is parsed. With two bad values,
// increment is reported before start.
TEST(SequenceStatements, EachOp) {
  const std::string q = "\"s\".\"n\"";
  // An absent or null option leaves its clause out, so cycle has three states: true gives CYCLE,
  // false gives NO CYCLE, null gives nothing. For restart, null means a bare RESTART while an
  // empty string is an error. Fields that an op does not use are not validated either: drop
  // accepts "with":"x".
  expect_cases(
      "sequence",
      {
          {"the form's defaults",
           sequence(
               R"({"op":"create","increment":"1","min_value":"1","max_value":"9223372036854775807","start":"1","cycle":false})"),
           {"CREATE SEQUENCE " + q +
            "\n  INCREMENT BY 1\n  MINVALUE 1\n  MAXVALUE 9223372036854775807\n  START WITH 1\n  "
            "NO CYCLE"}},
          {"cycle alone",
           sequence(R"({"op":"create","cycle":true,"increment":null})"),
           {"CREATE SEQUENCE " + q + "\n  CYCLE"}},
          {"alter with nothing", sequence(R"({"op":"alter"})"), {"ALTER SEQUENCE " + q}},
          {"alter ignores start",
           sequence(R"({"op":"alter","increment":"-1","start":"5","cycle":false})"),
           {"ALTER SEQUENCE " + q + "\n  INCREMENT BY -1\n  NO CYCLE"}},
          {"alter with cycle null",
           sequence(R"({"op":"alter","max_value":"007","cycle":null})"),
           {"ALTER SEQUENCE " + q + "\n  MAXVALUE 007"}},
          {"restart with",
           sequence(R"({"op":"restart","with":"-5"})"),
           {"ALTER SEQUENCE " + q + " RESTART WITH -5"}},
          {"restart",
           sequence(R"({"op":"restart","with":null})"),
           {"ALTER SEQUENCE " + q + " RESTART"}},
          {"restart with nothing in the text", sequence(R"({"op":"restart","with":""})"),
           error("Sequence restart value must be an integer: ")},
          {"restart with a blank after", sequence(R"({"op":"restart","with":"5 "})"),
           error("Sequence restart value must be an integer: 5 ")},
          {"a plus sign", sequence(R"({"op":"create","increment":"+1","cycle":false})"),
           error("Sequence increment must be an integer: +1")},
          {"a fraction", sequence(R"({"op":"alter","min_value":"1.5"})"),
           error("Sequence min value must be an integer: 1.5")},
          {"an exponent first among two bad ones",
           sequence(R"({"op":"create","increment":"1e3","start":"x","cycle":false})"),
           error("Sequence increment must be an integer: 1e3")},
          {"a lone minus", sequence(R"({"op":"alter","increment":"-"})"),
           error("Sequence increment must be an integer: -")},
          {"drop", sequence(R"({"op":"drop","with":"x"})"), {"DROP SEQUENCE " + q}},
          {"a number as a number", sequence(R"({"op":"restart","with":5})"),
           error("invalid type: integer `5`, expected a string")},
      });
}

std::string routine(const std::string& action) {
  return R"({"schema":"s","name":"f","is_procedure":false,"action":)" + action + "}";
}

// The args parameter holds comma-separated objects without the brackets; an empty string gives an
// empty list. A comma is written before rest in every case, so rest must hold at least one member
// and must not start with a comma.
std::string create(const std::string& args, const std::string& rest) {
  return routine(R"({"op":"create_or_replace","args":[)" + args + "]," + rest + "}");
}

// Holds no return_type, so a case can put one in front, and has no trailing comma, so it has to
// come last in the object.
constexpr const char* kPlain = R"("language":"sql","body":"SELECT 1","strict":false)";

// Modes are trimmed and compared without case; "in" and the empty mode write nothing, the others
// appear in capitals. A blank name drops the identifier but keeps the space that follows it, which
// is why the unnamed OUT argument has two blanks before integer.
TEST(RoutineStatements, CreateOrReplace) {
  const std::string head = "CREATE OR REPLACE FUNCTION \"s\".\"f\"";
  // A missing or null return type omits RETURNS, while an empty string still writes the keyword
  // with nothing after it. The body is enclosed in $$ unless it contains $$ or ends with $; then
  // $body$ is tried, then $body1$. For a$$b$body, adding $body$ would make the delimiter match at
  // offset 4 instead of 9, the true end, so $body1$ is used.
  expect_cases(
      "function",
      {
          {"no arguments",
           create("", std::string(R"("return_type":"int",)") + kPlain),
           {head + "() RETURNS int LANGUAGE \"sql\" AS $$SELECT 1$$"}},
          {"modes",
           create(R"({"mode":"in","name":"a","type":"int"},{"mode":" In ","name":"b","type":"int"},
                 {"mode":"","name":"c","type":"int"},{"mode":"Out","name":"d","type":"int"},
                 {"mode":"inout","name":"e","type":"int"},{"mode":"VARIADIC","name":"MyArg","type":"int[]"})",
                  kPlain),
           {head + "(\"a\" int, \"b\" int, \"c\" int, OUT \"d\" int, INOUT \"e\" int, VARIADIC "
                   "\"MyArg\" int[]) LANGUAGE \"sql\" AS $$SELECT 1$$"}},
          {"unnamed arguments",
           create(
               R"({"mode":"out","name":"","type":"integer"},{"mode":"","name":" ","type":"text"})",
               kPlain),
           {head + "(OUT  integer,  text) LANGUAGE \"sql\" AS $$SELECT 1$$"}},
          {"a bad mode",
           create(
               R"({"mode":"in","name":"a","type":"int"},{"mode":"output","name":"b","type":"int"})",
               kPlain),
           error("Invalid argument mode: output")},
          {"an empty return type",
           create("", R"("return_type":"","language":"plpgsql","body":"","strict":false)"),
           {head + "() RETURNS  LANGUAGE \"plpgsql\" AS $$$$"}},
          {"volatility and strict",
           create(
               "",
               R"("return_type":null,"volatility":"IMMUTABLE","language":"sql","body":"x","strict":true)"),
           {head + "() LANGUAGE \"sql\" IMMUTABLE STRICT AS $$x$$"}},
          {"a lower-case volatility is left out",
           create("", R"("volatility":"stable","language":"sql","body":"x","strict":false)"),
           {head + "() LANGUAGE \"sql\" AS $$x$$"}},
          {"a body holding $$",
           create("", R"("language":"sql","body":"SELECT '$$'","strict":false)"),
           {head + "() LANGUAGE \"sql\" AS $body$SELECT '$$'$body$"}},
          {"a body ending with $",
           create("", R"("language":"sql","body":"SELECT 1 AS $","strict":false)"),
           {head + "() LANGUAGE \"sql\" AS $body$SELECT 1 AS $$body$"}},
          {"a body holding $$ and $body$",
           create("", R"("language":"sql","body":"$$ $body$","strict":false)"),
           {head + "() LANGUAGE \"sql\" AS $body1$$$ $body$$body1$"}},
          {"a body ending where $body$ would start",
           create("", R"("language":"sql","body":"a$$b$body","strict":false)"),
           {head + "() LANGUAGE \"sql\" AS $body1$a$$b$body$body1$"}},
          {"no strict", create("", R"("language":"sql","body":"x")"),
           error("missing field `strict`")},
          {"a bad schema before a bad mode",
           R"({"schema":"","name":"f","is_procedure":false,"action":{"op":"create_or_replace","args":[{"mode":"x","name":"","type":"int"}],"language":"sql","body":"","strict":false}})",
           error("Name must not be empty")},
      });
  // The request built by create still carries is_procedure false, yet PROCEDURE is expected: the
  // kind given to expect_cases is what differs from the table above. The return type in the
  // request leaves no RETURNS clause.
  expect_cases(
      "procedure",
      {
          {"a procedure takes no return type",
           create(R"({"mode":"inout","name":"n","type":"int"})",
                  R"("return_type":"int","language":"plpgsql","body":"BEGIN END","strict":false)"),
           {"CREATE OR REPLACE PROCEDURE \"s\".\"f\"(INOUT \"n\" int) LANGUAGE \"plpgsql\" AS "
            "$$BEGIN END$$"}},
      });
}

TEST(RoutineStatements, Drop) {
  // Argument types are copied untrimmed, so " text " adds a second blank after the comma. The body
  // and args keys belong to create_or_replace and are ignored here, even with args being a number.
  expect_cases(
      "function",
      {
          {"types as written",
           routine(R"({"op":"drop","arg_types":["integer"," text "],"body":"x","args":5})"),
           {"DROP FUNCTION \"s\".\"f\"(integer,  text )"}},
      });
}

TEST(RoutineStatements, DollarQuoteEnclosesAnyBody) {
  for (std::string body : {"", "$", "$$", "$body$", "$$$body$$body1$", "x$body", "$body1$$body$"}) {
    std::string quoted = dollar_quote(body);
    // Searching from offset 1 skips the opening dollar and finds the one that closes the tag. For
    // $$ that is offset 1, giving length 2; for $body$ it is offset 5, giving length 6.
    std::size_t tag_end = quoted.find('$', 1) + 1;
    std::string delimiter = quoted.substr(0, tag_end);
    EXPECT_EQ(quoted, delimiter + body + delimiter);
    // The search covers the body plus the closing delimiter, since a match can straddle the two.
    // Body "$" closed by $$ would match at 0 rather than 1, ending the literal one character
    // early.
    EXPECT_EQ((body + delimiter).find(delimiter), body.size()) << body;
  }
}

// The schema goes inside a JSON string unescaped, so it must not contain quotes or backslashes.
std::string trigger(const std::string& action, const std::string& schema = "s") {
  return R"({"schema":")" + schema + R"(","name":"Tg","action":)" + action + "}";
}

// Fixes a valid table and function; cases that need a bad one call trigger directly. The fields
// are bare members without a leading comma.
std::string create_trigger(const std::string& fields) {
  return trigger(R"({"op":"create","table":"t","function_schema":"fs","function_name":"fn",)" +
                 fields + "}");
}

// Timing and events are trimmed and put in capitals, and repeated events are kept. Orientation is
// never refused: "statement" in any case gives FOR EACH STATEMENT, and the other values shown fall
// back to ROW.
TEST(TriggerStatements, EachOp) {
  const std::string on = " ON \"s\".\"t\" ";
  // Stops before the parentheses so that each case adds its own argument list. Arguments become
  // string literals with quotes doubled, and "a,b" stays one argument.
  const std::string fn = " EXECUTE FUNCTION \"fs\".\"fn\"";
  // A blank condition is dropped; otherwise it is copied untrimmed into the parentheses. Create
  // refuses the table name a;b before looking at the function, timing or events, whereas enable,
  // disable and drop merely quote the table name. A blank schema is refused even for drop.
  expect_cases(
      "trigger",
      {
          {"before insert or update, per row",
           create_trigger(
               R"("timing":"before","events":["insert"," Update "],"orientation":"ROW","function_args":[])"),
           {"CREATE TRIGGER \"Tg\" BEFORE INSERT OR UPDATE" + on + "FOR EACH ROW" + fn + "()"}},
          {"statement in any case, a condition and arguments",
           create_trigger(
               R"("timing":" instead of ","events":["DELETE"],"orientation":" statement ",
                         "function_args":["it's","a,b"],"when":"  OLD.x > 0 ")"),
           {"CREATE TRIGGER \"Tg\" INSTEAD OF DELETE" + on +
            "FOR EACH STATEMENT WHEN (  OLD.x > 0 )" + fn + "('it''s', 'a,b')"}},
          {"other orientations are per row",
           create_trigger(
               R"("timing":"AFTER","events":["TRUNCATE","TRUNCATE"],"orientation":"","function_args":[],"when":" ")"),
           {"CREATE TRIGGER \"Tg\" AFTER TRUNCATE OR TRUNCATE" + on + "FOR EACH ROW" + fn + "()"}},
          {"a condition ending with a semicolon is not refused",
           create_trigger(
               R"("timing":"AFTER","events":["INSERT"],"orientation":"each","function_args":[],"when":"true;")"),
           {"CREATE TRIGGER \"Tg\" AFTER INSERT" + on + "FOR EACH ROW WHEN (true;)" + fn + "()"}},
          {"a bad timing",
           create_trigger(
               R"("timing":"DURING","events":["INSERT"],"orientation":"ROW","function_args":[])"),
           error("Invalid trigger timing: DURING")},
          {"a bad event",
           create_trigger(
               R"("timing":"AFTER","events":["INSERT","SELECT"],"orientation":"ROW","function_args":[])"),
           error("Invalid trigger event: SELECT")},
          {"no event",
           create_trigger(R"("timing":"AFTER","events":[],"orientation":"ROW","function_args":[])"),
           error("Trigger requires at least one event")},
          {"an empty function name",
           trigger(
               R"({"op":"create","table":"t","function_schema":"fs","function_name":"","timing":"AFTER","events":["INSERT"],"orientation":"ROW","function_args":[]})"),
           error("Name must not be empty")},
          {"create checks the table",
           trigger(
               R"({"op":"create","table":"a;b","function_schema":"","function_name":"","timing":"x","events":[],"orientation":"ROW","function_args":[]})"),
           error("Name contains forbidden character(s): ;")},
          {"enable",
           trigger(R"({"op":"enable","table":"T"})"),
           {"ALTER TABLE \"s\".\"T\" ENABLE TRIGGER \"Tg\""}},
          {"disable with an odd table",
           trigger(R"({"op":"disable","table":"a;b"})"),
           {"ALTER TABLE \"s\".\"a;b\" DISABLE TRIGGER \"Tg\""}},
          {"drop with an empty table",
           trigger(R"({"op":"drop","table":""})"),
           {"DROP TRIGGER \"Tg\" ON \"s\".\"\""}},
          {"the schema is checked for every op", trigger(R"({"op":"drop","table":"t"})", " "),
           error("Name must not be empty")},
          {"no table", trigger(R"({"op":"enable"})"), error("missing field `table`")},
      });
}

}  // namespace
}  // namespace marovent::db::object_crud
