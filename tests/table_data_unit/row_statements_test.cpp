/*
 * Follows a row change from its JSON text to what the database driver is given. parse_json_pairs
 * yields name-sorted pairs, the builders turn pairs into SQL with placeholders plus a list of
 * values, and the converters turn one JSON value into each engine's parameter. Placeholders and
 * values must stay in the same order, so the tests compare both together. No database is needed,
 * since only texts and values are checked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/grid/changes/json_pairs.hpp"
#include "db/grid/changes/statements.hpp"
#include "db/grid/changes/values.hpp"
#include "util/json_writer.hpp"

namespace marovent::db {
namespace {

// ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is recorded and
// empty pairs are returned instead of dereferencing the error.
JsonPairs pairs(const char* json) {
  auto parsed = parse_json_pairs(json);
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? *parsed : JsonPairs{};
}

std::vector<Json> values(const char* json) {
  return Json::parse(json).get<std::vector<Json>>();
}

TEST(JsonPairs, SortsByNameAndRefusesWhatIsNotAnObject) {
  auto sorted = pairs(R"({"b":1,"a":{"z":[2]},"B":null})");
  ASSERT_EQ(sorted.size(), 3u);
  // Names sort by byte, not alphabetically: "B" is 0x42 and comes before "a" at 0x61, so the order
  // is B, a, b.
  EXPECT_EQ(sorted[0].first, "B");
  EXPECT_EQ(sorted[1].first, "a");
  EXPECT_EQ(sorted[1].second, Json::parse(R"({"z":[2]})"));
  EXPECT_EQ(sorted[2].first, "b");

  // An array and null are valid JSON of the wrong kind and share one fixed text. Empty input fails
  // in the parser itself, so below only the prefix is compared, along with the presence of some
  // detail after it.
  EXPECT_EQ(parse_json_pairs("[1]").error(), "change JSON must be an object");
  EXPECT_EQ(parse_json_pairs("null").error(), "change JSON must be an object");
  auto empty = parse_json_pairs("");
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().starts_with("invalid change JSON: ")) << empty.error();
  EXPECT_GT(empty.error().size(), std::string("invalid change JSON: ").size());
}

// One builder call with its expected outcome. A null values member marks a refusal, and sql then
// holds the error text; a statement without parameters must therefore say "[]" and not null.
struct StatementCase {
  const char* label;
  Result<StatementWithValues> built;
  const char* sql;  // or the refusal
  const char* values;
};

TEST(RowStatements, TextsValuesAndRefusals) {
  const auto none = pairs("{}");
  // Numbering runs through SET, then the key, then the values seen. In the update located by
  // position, one new value takes $1, ctid and tableoid take $2 and $3, and the three seen values
  // take $4 to $6. A seen value flagged true is compared through ::text. A null seen value still
  // uses a placeholder, because IS NOT DISTINCT FROM matches null with null where = would match no
  // row.
  const StatementCase cases[] = {
      {"pg update numbers new values first",
       build_pg_update_sql("public", "t", pairs(R"({"id":7})"), pairs(R"({"b":2,"a":1})"), {}),
       R"(UPDATE "public"."t" SET "a" = $1, "b" = $2 WHERE "id" = $3)", "[1,2,7]"},
      {"pg insert", build_pg_insert_sql("public", "t", pairs(R"({"n":"x","id":1})")),
       R"(INSERT INTO "public"."t" ("id", "n") VALUES ($1, $2))", R"([1,"x"])"},
      {"pg insert of defaults", build_pg_insert_sql("public", "t", none),
       R"(INSERT INTO "public"."t" DEFAULT VALUES)", "[]"},
      {"pg delete", build_pg_delete_sql("s", "t", pairs(R"j({"ctid":"(0,1)"})j"), {}),
       R"(DELETE FROM "s"."t" WHERE "ctid" = $1)", R"j(["(0,1)"])j"},
      {"pg update of a row located by position, held to the values seen",
       build_pg_update_sql("s", "t", pairs(R"j({"ctid":"(0,3)","tableoid":"16384"})j"),
                           pairs(R"({"a":1})"),
                           {{"a", 0, false}, {"doc", R"({"n": 2.50})", true}, {"b", nullptr}}),
       R"(UPDATE "s"."t" SET "a" = $1 WHERE "ctid" = $2 AND "tableoid" = $3 AND "a" IS NOT )"
       R"(DISTINCT FROM $4 AND "doc"::text IS NOT DISTINCT FROM $5 AND "b" IS NOT DISTINCT )"
       R"(FROM $6)",
       R"j([1,"(0,3)","16384",0,"{\"n\": 2.50}",null])j"},
      {"pg delete held to the values seen",
       build_pg_delete_sql("s", "t", pairs(R"j({"ctid":"(0,1)"})j"), {{"a", "x", true}}),
       R"(DELETE FROM "s"."t" WHERE "ctid" = $1 AND "a"::text IS NOT DISTINCT FROM $2)",
       R"j(["(0,1)","x"])j"},
      {"pg update without key", build_pg_update_sql("s", "t", none, pairs(R"({"a":1})"), {}),
       "cannot update a row without a primary key or row locator", nullptr},
      {"pg delete without key", build_pg_delete_sql("s", "t", none, {}),
       "cannot delete a row without a primary key or row locator", nullptr},
      {"pg update with nothing to set",
       build_pg_update_sql("s", "t", pairs(R"({"id":1})"), none, {}),
       R"(UPDATE "s"."t" SET  WHERE "id" = $1)", "[1]"},
      {"quotes doubled", build_pg_delete_sql("s\"x", "t", pairs(R"({"a\"; DROP":1})"), {}),
       R"(DELETE FROM "s""x"."t" WHERE "a""; DROP" = $1)", "[1]"},
      {"sqlite delete", build_delete_sql("main", "t", pairs(R"({"b":2,"a":1})")),
       R"(DELETE FROM "main"."t" WHERE "a" = ? AND "b" = ?)", "[1,2]"},
      {"sqlite update",
       build_update_sql("main", "t", pairs(R"({"rowid":3})"), pairs(R"({"a":true})")),
       R"(UPDATE "main"."t" SET "a" = ? WHERE "rowid" = ?)", "[true,3]"},
      {"sqlite update without key", build_update_sql("main", "t", none, none),
       "cannot update a row without a primary key or row locator", nullptr},
      {"mysql update",
       mysql_build_update_sql("shop", "items", pairs(R"({"id":4})"), pairs(R"({"price":9.5})")),
       "UPDATE `shop`.`items` SET `price` = ? WHERE `id` = ? LIMIT 1", "[9.5,4]"},
      {"mysql delete", mysql_build_delete_sql("shop", "it`s", pairs(R"({"c`d":1})")),
       "DELETE FROM `shop`.`it``s` WHERE `c``d` = ? LIMIT 1", "[1]"},
      {"mysql insert of defaults", mysql_build_insert_sql("shop", "t", none),
       "INSERT INTO `shop`.`t` () VALUES ()", "[]"},
      {"mysql insert", mysql_build_insert_sql("shop", "t", pairs(R"({"b":null,"a":"x"})")),
       "INSERT INTO `shop`.`t` (`a`, `b`) VALUES (?, ?)", R"(["x",null])"},
      {"mysql update without key", mysql_build_update_sql("s", "t", none, none),
       "cannot update a row without a primary key (MySQL has no ctid)", nullptr},
      {"mysql delete without key", mysql_build_delete_sql("s", "t", none),
       "cannot delete a row without a primary key (MySQL has no ctid)", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Refusals are finished here; the continue keeps the checks below from dereferencing a result
    // that holds an error.
    if (!c.values) {
      ASSERT_FALSE(c.built);
      EXPECT_EQ(c.built.error(), c.sql);
      continue;
    }
    ASSERT_TRUE(c.built) << c.built.error();
    EXPECT_EQ(c.built->sql, c.sql);
    // Values are compared as a list, so a right set in the wrong order fails: for the first case 7
    // must come last, because the key is $3.
    EXPECT_EQ(c.built->values, values(c.values));
  }
}

TEST(RowStatements, TextsWithoutValues) {
  const std::vector<std::string> ab = {"a", "b"};
  // These builders return plain text with no refusal. The PostgreSQL and SQLite inserts take only
  // column names and describe a single row, while the MySQL bulk insert also takes a row count:
  // two columns and 2 rows give two groups of two placeholders. A quote inside a name is doubled
  // within its quotes, so t" becomes "t""".
  const std::pair<std::string, const char*> cases[] = {
      {build_pg_bulk_insert_sql("public", "t", ab),
       R"(INSERT INTO "public"."t" ("a", "b") VALUES ($1, $2))"},
      {build_pg_bulk_insert_sql("public", "t", {}), R"(INSERT INTO "public"."t" () VALUES ())"},
      {build_insert_sql("main", "t", ab), R"(INSERT INTO "main"."t" ("a", "b") VALUES (?, ?))"},
      {build_insert_sql("main", "t", {}), R"(INSERT INTO "main"."t" () VALUES ())"},
      {mysql_build_bulk_insert_sql("shop", "t", ab, 2),
       "INSERT INTO `shop`.`t` (`a`, `b`) VALUES (?, ?), (?, ?)"},
      {build_drop_table_sql("public", "t\""), R"(DROP TABLE "public"."t""")"},
      {build_empty_table_sql("main", "t"), R"(DELETE FROM "main"."t")"},
      {mysql_build_drop_sql("shop", "t"), "DROP TABLE `shop`.`t`"},
      {mysql_build_empty_sql("shop", "t"), "DELETE FROM `shop`.`t`"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

// Each JSON value goes through all three converters. PostgreSQL gets text or nullopt, while the
// other two get typed values.
TEST(ChangeValues, OneJsonValueOnEveryEngine) {
  using S = SqliteValue;
  using M = MySqlParam;
  struct Case {
    const char* json;
    PgParam pg;
    S sqlite;
    M mysql;
  };
  // Booleans become 1 and 0 for SQLite but stay booleans for MySQL. 9223372036854775807 is the
  // largest signed 64-bit integer and stays exact everywhere; 18446744073709551615 is beyond that
  // range, so SQLite and MySQL get the nearest double, while PostgreSQL keeps every digit as text.
  // Objects are written as compact JSON with their names sorted at each level, while arrays keep
  // their order.
  const Case cases[] = {
      {"null", std::nullopt, S{}, M{}},
      {"true", "true", S{std::int64_t{1}}, M{true}},
      {"false", "false", S{std::int64_t{0}}, M{false}},
      {"-1", "-1", S{std::int64_t{-1}}, M{std::int64_t{-1}}},
      {"9223372036854775807", "9223372036854775807", S{INT64_MAX}, M{INT64_MAX}},
      {"18446744073709551615", "18446744073709551615", S{18446744073709551615.0},
       M{18446744073709551615.0}},
      {"2.5", "2.5", S{2.5}, M{2.5}},
      {"1e20", "1e20", S{1e20}, M{1e20}},
      {"\"x\"", "x", S{std::string("x")}, M{std::string("x")}},
      {R"({"b":[1,{"d":1,"c":2}],"a":1.5e-7})", R"({"a":1.5e-7,"b":[1,{"c":2,"d":1}]})",
       S{std::string(R"({"a":1.5e-7,"b":[1,{"c":2,"d":1}]})")},
       M{std::string(R"({"a":1.5e-7,"b":[1,{"c":2,"d":1}]})")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto value = Json::parse(c.json);
    // A JSON string reaches PostgreSQL without its JSON quotes, so "x" arrives as the single
    // character x.
    EXPECT_EQ(pg_box_value(value), c.pg);
    EXPECT_EQ(json_to_sqlite_value(value), c.sqlite);
    EXPECT_EQ(json_to_mysql_param(value), c.mysql);
  }
}

}  // namespace
}  // namespace marovent::db
