/*
 * Pins down the rules behind the schema graph without needing a live database. Schema names,
 * cardinality labels and PostgreSQL catalog rows are checked by calling the functions directly
 * with handmade input. The rows are turned into tables and relationships, where a junction can
 * only be told once all rows of a table are known. The command tests at the end use a connection
 * id that does not exist, so the error that comes back tells which check ran first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "../support/app_fixture.hpp"
#include "../support/eventually.hpp"
#include "commands/schema_graph/schema_graph.hpp"
#include "db/schema/graph/pg_graph.hpp"

namespace marovent::commands {
namespace {

TEST(SchemaName, RefusesEmptyNamesAndSqlPunctuation) {
  struct Case {
    std::string name;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"", "Schema name cannot be empty"},
      {"public; DROP", "Invalid schema name: public; DROP"},
      {"a--b", "Invalid schema name: a--b"},
      {"a/*b", "Invalid schema name: a/*b"},
      {"it's", "Invalid schema name: it's"},
      {"say\"hi", "Invalid schema name: say\"hi"},
      {"back\\slash", "Invalid schema name: back\\slash"},
      {"public", ""},
      {"My Schema.v2", ""},
      {"a-b/c*d", ""},
      {"\xC3\xA9t\xC3\xA9", ""},
      {std::string(300, 'x'), ""},
  };
  for (const auto& c : cases) {
    auto result = validate_schema_name(c.name);
    // Success is turned into an empty string, so one comparison covers both outcomes: a name
    // accepted by mistake fails just as a wrong message does.
    EXPECT_EQ(result ? std::string() : result.error(), c.error) << c.name;
  }
}

// The junction flag decides first and overrides the rest, as the row with all four flags set
// shows. Next, a key or unique column gives 1:1, or 0..1:0..1 if nullable. What remains is 1:N, or
// 0..N if nullable.
TEST(Cardinality, JunctionThenKeyThenNullability) {
  struct Case {
    bool pk, unique, nullable, junction;
    const char* label;
  };
  const Case cases[] = {
      {false, false, false, true, "N:M"},      {true, true, true, true, "N:M"},
      {true, false, false, false, "1:1"},      {false, true, false, false, "1:1"},
      {true, false, true, false, "0..1:0..1"}, {false, true, true, false, "0..1:0..1"},
      {false, false, false, false, "1:N"},     {false, false, true, false, "0..N"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(db::infer_cardinality(c.pk, c.unique, c.nullable, c.junction), c.label)
        << c.pk << c.unique << c.nullable << c.junction;
}

// A catalog row as the query gives it: 13 cells.
Json row(const char* table, const char* column, bool nullable, bool pk, Json fk_ref = nullptr,
         bool unique = false, const char* type = "BASE TABLE") {
  // A reference is given as schema, table and column; leaving it out makes a plain column whose
  // three target cells are null.
  bool fk = !fk_ref.is_null();
  // The parser gets bare arrays without names, so the position of each cell is its meaning and
  // this order must match the query's.
  return Json::array({table, "s", type, column, "integer", nullable, 1, pk, fk,
                      fk ? fk_ref[0] : Json(), fk ? fk_ref[1] : Json(), fk ? fk_ref[2] : Json(),
                      unique});
}

TEST(PgSchemaRows, JunctionsAndLabelsFromTheRows) {
  // The "groups" table referenced further down has no row of its own. Its relationship is still
  // listed, but no table is made up for it.
  Json users = Json::array({"s", "users", "id"});
  Json rows = Json::array({
      row("users", "id", false, true),
      // Every key column is a foreign key: a junction, whose other columns are N:M too.
      row("member", "user_id", false, true, users),
      row("member", "group_id", false, true, Json::array({"s", "groups", "id"})),
      row("member", "invited_by", true, false, users),
      // Only part of the key references: a key column is 1:1.
      row("line", "user_id", false, true, users),
      row("line", "n", false, true),
      row("line", "maybe", true, false, users, true),
      // No key at all: never a junction.
      row("loose", "user_id", true, false, users),
  });
  auto graph = db::parse_pg_schema_rows(rows);
  std::vector<std::string> labels;
  for (const auto& r : graph.relationships)
    labels.push_back(r.source_table + "." + r.source_column + " " + r.cardinality);
  // Relationships keep the order of the rows, whereas the tables below come out sorted by name,
  // "users" last although its row was first.
  EXPECT_EQ(labels, (std::vector<std::string>{"member.user_id N:M", "member.group_id N:M",
                                              "member.invited_by N:M", "line.user_id 1:1",
                                              "line.maybe 0..1:0..1", "loose.user_id 0..N"}));
  std::vector<std::string> names;
  for (const auto& t : graph.tables) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"line", "loose", "member", "users"}));
  // The row for line.user_id has false in its unique cell; the flag comes from its being part of
  // the key.
  EXPECT_TRUE(graph.tables[0].columns[0].is_unique);  // a key column is unique
}

// Wrong types, short rows and even a bare string must neither throw nor be dropped. The string
// becomes a table with an empty name and one empty column, the two-cell row a table "Zeta" with
// one empty column, and "yes" or 1 in place of a boolean reads as false.
TEST(PgSchemaRows, CellsOfAnotherKindReadAsEmptyOrFalse) {
  Json rows = Json::array({
      // A foreign key without its target names is drawn as a plain column.
      Json::array({"t", "s", "BASE TABLE", "a", "integer", true, 1, false, true, "s", nullptr, "id",
                   false}),
      Json::array({"t", "s", 7, 8, nullptr, "yes", 2, 1, 0, nullptr, nullptr, nullptr, "no"}),
      Json::array({"Zeta", "s"}),
      "not a row",
  });
  auto graph = db::parse_pg_schema_rows(rows);
  ASSERT_EQ(graph.tables.size(), 3u);
  // The type "BASE TABLE" of "t" comes from its first row; the 7 in the second does not replace
  // it. Sorting is by bytes, so the empty name comes first and "Zeta" before "t".
  EXPECT_EQ(to_json(graph).dump(),
            R"js({"tables":[{"name":"","schema":"","table_type":"","columns":[{"name":"",)js"
            R"js("data_type":"","is_pk":false,"is_fk":false,"is_unique":false,)js"
            R"js("is_nullable":false,"fk_ref":null}]},{"name":"Zeta","schema":"s",)js"
            R"js("table_type":"","columns":[{"name":"","data_type":"","is_pk":false,)js"
            R"js("is_fk":false,"is_unique":false,"is_nullable":false,"fk_ref":null}]},)js"
            R"js({"name":"t","schema":"s","table_type":"BASE TABLE","columns":[{"name":"a",)js"
            R"js("data_type":"integer","is_pk":false,"is_fk":true,"is_unique":false,)js"
            R"js("is_nullable":true,"fk_ref":null},{"name":"","data_type":"","is_pk":false,)js"
            R"js("is_fk":false,"is_unique":false,"is_nullable":false,"fk_ref":null}]}],)js"
            R"js("relationships":[]})js");
  EXPECT_EQ(to_json(db::parse_pg_schema_rows(Json::array())).dump(),
            R"({"tables":[],"relationships":[]})");
}

class SchemaGraphCommand : public AppTest {};

TEST_F(SchemaGraphCommand, TheNameIsCheckedBeforeTheConnectionIsLookedUp) {
  EXPECT_EQ(call("get_schema_graph", {{"connectionId", "nowhere"}, {"schema", ""}}).error(),
            "Schema name cannot be empty");
  // Without a schema the command falls back to a default that passes the name check, so the
  // missing connection is the first thing to fail.
  EXPECT_EQ(call("get_schema_graph", {{"connectionId", "nowhere"}}).error(),
            "Connection not found");
  for (int limit : {0, -5})
    EXPECT_EQ(call("get_schema_graph", {{"connectionId", "nowhere"}, {"limit", limit}}).error(),
              "Invalid limit: " + std::to_string(limit));
}

TEST_F(SchemaGraphCommand, ARefusedNameWaitsForNoLock) {
  // Declared outside the block on purpose. The destructor of a future from std::async waits for
  // its task, so inside the block a failing run would wait for a thread that itself waits for the
  // lock held here.
  std::future<Result<Json>> reply;
  {
    auto pools = state->pools.lock();  // as a long command elsewhere would hold it
    // With std::launch::async the command really runs on another thread; a deferred task would not
    // start until get() and could not show whether it waits.
    reply = std::async(std::launch::async,
                       [&] { return get_schema_graph(*state, "nowhere", "public; DROP"); });
    // Bounded only so that a wrong order fails instead of hanging the run.
    EXPECT_EQ(reply.wait_for(test_support::wait_bound), std::future_status::ready);
  }
  EXPECT_EQ(reply.get().error(), "Invalid schema name: public; DROP");
}

}  // namespace
}  // namespace marovent::commands
