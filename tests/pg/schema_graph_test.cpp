/*
 * Runs get_schema_graph against a live PostgreSQL server and compares its answer with exact node
 * lists, relationship rows and JSON text. SetUp opens connection "g" on the fixture database, the
 * graph helper asks for one schema over it, and node_names and node pick parts out of the reply.
 * The expected values mirror what pg/schema_graph.sql creates, so a change to that script needs a
 * matching change here. Paging and refusals call get_schema_graph directly, because they need its
 * extra arguments or its error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../db_unit/started_app.hpp"
#include "../support/graph_pages.hpp"
#include "commands/schema_graph/schema_graph.hpp"
#include "drivers/pg/query.hpp"
#include "fixture_db.hpp"
#include "pg_server.hpp"

namespace marovent::commands {
namespace {

using test_support::config_of;
using test_support::StartedApp;
using testing_env::PgServer;

class PgSchemaGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    PgServer pg;
    auto database = testing_env::fixture_database("marovent_graph", {"pg/schema_graph.sql"});
    Json config{{"db_type", "postgresql"}, {"host", pg.host},         {"port", pg.port},
                {"username", pg.user},     {"password", pg.password}, {"database", database}};
    // A null reply means the connection opened. The fatal ASSERT matters: when it fails,
    // GoogleTest skips the test body, which could do nothing without "g".
    ASSERT_EQ(db_connect(app.state(), "g", config_of(config)), Json());
  }

  // Passing std::nullopt leaves the schema to the command's default. A refused reply is recorded
  // as a test failure and becomes null; error() is read only when the check has failed.
  Json graph(const std::optional<std::string>& schema) {
    auto reply = get_schema_graph(app.state(), "g", schema);
    EXPECT_TRUE(reply) << reply.error();
    return reply ? *reply : Json();
  }

  // GoogleTest builds a new fixture object for each test, so no connection is shared between
  // tests.
  StartedApp app;
};

// Keeps the reply's order, so a comparison with a list checks the order as well as the names.
std::vector<std::string> node_names(const Json& graph) {
  std::vector<std::string> names;
  for (const auto& t : graph["tables"]) names.push_back(t["name"]);
  return names;
}

// Returns a reference into graph, so the caller must keep the graph in a variable while using it.
// An unknown name fails the test and yields a static null, which keeps the reference valid.
const Json& node(const Json& graph, const std::string& name) {
  for (const auto& t : graph["tables"])
    if (t["name"] == name) return t;
  static const Json none;
  ADD_FAILURE() << "no node " << name;
  return none;
}

TEST_F(PgSchemaGraph, NodesComeInByteOrderWithTheirKindAndColumns) {
  Json g = graph("graph");
  // Byte order puts 'Z' (0x5A) before 'a' (0x61), and '_' (0x5F) before 's' (0x73), hence
  // order_items before orders and post_tags before posts. A language-aware collation could order
  // these differently.
  EXPECT_EQ(node_names(g), (std::vector<std::string>{
                               "Zeta", "alpha", "avatars", "c", "c2", "events", "events_2024",
                               "order_items", "orders", "p", "post_tags", "post_titles", "posts",
                               "profiles", "q", "t", "tags", "users"}));
  for (const auto& t : g["tables"]) EXPECT_EQ(t["schema"], "graph");
  EXPECT_EQ(node(g, "post_titles")["table_type"], "VIEW");
  EXPECT_EQ(node(g, "events")["table_type"], "BASE TABLE");
  EXPECT_EQ(node(g, "events_2024")["table_type"], "BASE TABLE");

  // The view has its columns and no keys; the dropped column is gone.
  EXPECT_EQ(node(g, "post_titles")["columns"].dump(),
            R"js([{"name":"id","data_type":"integer","is_pk":false,"is_fk":false,)js"
            R"js("is_unique":false,"is_nullable":true,"fk_ref":null},{"name":"title",)js"
            R"js("data_type":"character varying(200)","is_pk":false,"is_fk":false,)js"
            R"js("is_unique":false,"is_nullable":true,"fk_ref":null}])js");
  // The flag is glued to the name so that one comparison covers column order, names and
  // uniqueness; here id carries no unique mark.
  std::vector<std::string> alpha;
  for (const auto& c : node(g, "alpha")["columns"])
    alpha.push_back(c["name"].get<std::string>() + (c["is_unique"] ? " unique" : ""));
  EXPECT_EQ(alpha, (std::vector<std::string>{"id", "first_name unique", "last_name unique"}));

  // The first column is primary key and foreign key at once, and its fk_ref reads schema, table,
  // column.
  const Json& item = node(g, "order_items")["columns"];
  EXPECT_EQ(item[0].dump(),
            R"({"name":"order_id","data_type":"integer","is_pk":true,"is_fk":true,)"
            R"("is_unique":true,"is_nullable":false,"fk_ref":["graph","orders","id"]})");
  EXPECT_EQ(item[2]["data_type"], "numeric(10,2)");
  EXPECT_EQ(node(g, "orders")["columns"][1]["data_type"], "timestamp with time zone");
}

TEST_F(PgSchemaGraph, RelationshipsCarryTheirCardinality) {
  Json g = graph("graph");
  struct Edge {
    const char* source_table;
    const char* source_column;
    const char* target_schema;
    const char* target_table;
    const char* target_column;
    const char* cardinality;
  };
  // Rows are ordered by source table, then source column. The c2 pair is crossed, x to b and y to
  // a, so pairing both sides by sorted name would fail here. The users row points into
  // graph_other, which is why the target schema is spelled out for each edge.
  const Edge expected[] = {
      {"avatars", "user_id", "graph", "users", "id", "0..1:0..1"},
      {"c", "a", "graph", "p", "a", "0..N"},
      {"c", "b", "graph", "p", "b", "0..N"},
      {"c2", "x", "graph", "p", "b", "1:N"},
      {"c2", "y", "graph", "p", "a", "1:N"},
      {"order_items", "order_id", "graph", "orders", "id", "1:1"},
      {"post_tags", "post_id", "graph", "posts", "id", "N:M"},
      {"post_tags", "tag_id", "graph", "tags", "id", "N:M"},
      {"posts", "author_id", "graph", "users", "id", "1:N"},
      {"posts", "editor_id", "graph", "users", "id", "0..N"},
      {"profiles", "user_id", "graph", "users", "id", "N:M"},
      {"t", "r", "graph", "q", "k", "0..N"},
      {"users", "region_id", "graph_other", "regions", "id", "0..N"},
  };
  Json want = Json::array();
  for (const auto& e : expected)
    want.push_back(Json{{"source_schema", "graph"},
                        {"source_table", e.source_table},
                        {"source_column", e.source_column},
                        {"target_schema", e.target_schema},
                        {"target_table", e.target_table},
                        {"target_column", e.target_column},
                        {"cardinality", e.cardinality}});
  // The indented dump spreads over many lines, so a mismatch is shown as a line-by-line
  // difference.
  EXPECT_EQ(g["relationships"].dump(1), want.dump(1));

  // Every foreign-key column names the relationship's target, and only those columns do.
  std::size_t fk_columns = 0;
  for (const auto& t : g["tables"])
    for (const auto& c : t["columns"]) {
      EXPECT_EQ(c["is_fk"].get<bool>(), !c["fk_ref"].is_null());
      if (c["is_pk"]) {
        EXPECT_TRUE(c["is_unique"]);
      }
      fk_columns += c["is_fk"] ? 1 : 0;
    }
  // The counts agree because no source column occurs twice among the 13 expected rows.
  EXPECT_EQ(fk_columns, std::size(expected));
}

TEST_F(PgSchemaGraph, PublicByDefaultAndEmptySchemasAnswerEmpty) {
  EXPECT_EQ(node_names(graph(std::nullopt)), (std::vector<std::string>{"graph_default"}));
  // An unknown name is no error, even with a space and a dot or with non-ASCII UTF-8 letters; it
  // gives the same empty graph as graph_empty.
  for (const char* schema : {"graph_empty", "no such.schema", "\xC3\xA9t\xC3\xA9"})
    EXPECT_EQ(graph(schema).dump(), R"({"tables":[],"relationships":[]})") << schema;
}

TEST_F(PgSchemaGraph, PagesPutTogetherAreTheWholeGraph) {
  const std::string whole = graph("graph").dump();
  // One table a page, a few, a page boundary inside a run of keys, and more than the schema has.
  for (std::int64_t limit : {1, 4, 7, 17, 18, 1000}) {
    auto paged = test_support::graph_in_pages(app.state(), "g", "graph", limit);
    ASSERT_TRUE(paged) << paged.error();
    EXPECT_EQ(paged->dump(), whole) << limit;
  }
  // The fourth argument is the name to start after and the fifth the page size; std::nullopt
  // starts at the first table.
  auto first = get_schema_graph(app.state(), "g", "graph", std::nullopt, 3);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(node_names(*first), (std::vector<std::string>{"Zeta", "alpha", "avatars"}));
  // "c" sorts before "c2" and after "avatars"; a name between two tables starts after it.
  auto middle = get_schema_graph(app.state(), "g", "graph", std::string("b"), 2);
  ASSERT_TRUE(middle) << middle.error();
  EXPECT_EQ(node_names(*middle), (std::vector<std::string>{"c", "c2"}));
  auto past = get_schema_graph(app.state(), "g", "graph", std::string("zzz"), 5);
  ASSERT_TRUE(past) << past.error();
  EXPECT_EQ(past->dump(), R"({"tables":[],"relationships":[]})");
}

TEST_F(PgSchemaGraph, RefusedNamesAndConnections) {
  // The name is checked before the connection is looked up: "nobody" with an empty schema gets the
  // schema error, and only with a valid name does it get "Connection not found".
  auto& s = app.state();
  EXPECT_EQ(get_schema_graph(s, "nobody", "").error(), "Schema name cannot be empty");
  EXPECT_EQ(get_schema_graph(s, "g", "public; DROP").error(), "Invalid schema name: public; DROP");
  EXPECT_EQ(get_schema_graph(s, "nobody", "public").error(), "Connection not found");
  // A NUL would cut the bound name short; the query layer refuses it before sending.
  EXPECT_EQ(get_schema_graph(s, "g", std::string("graph\0x", 7)).error(), db::kPgNulRefused);
}

}  // namespace
}  // namespace marovent::commands
