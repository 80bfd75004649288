#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/pg/query.hpp"
#include "schema_app.hpp"

namespace marovent {
namespace {

using namespace std::string_literals;

class PgCatalogLists : public PgSchemaTest {
 protected:
  Json tables(const Json& schema) { return ok_in("get_tables", "pg", schema); }
};

TEST_F(PgCatalogLists, DatabasesLeaveOutTemplates) {
  Json names = ok("get_databases", {{"connectionId", "pg"}});
  auto has = [&](const std::string& n) { return std::ranges::find(names, Json(n)) != names.end(); };
  EXPECT_TRUE(has("postgres"));
  EXPECT_TRUE(has(schema_browser_db()));
  EXPECT_FALSE(has("template0"));
  EXPECT_FALSE(has("template1"));
  EXPECT_TRUE(std::ranges::is_sorted(names));
}

TEST_F(PgCatalogLists, SchemasLeaveOutSystemSchemas) {
  // A temporary table makes this session's temporary schemas exist.
  ok("get_tables", {{"connectionId", "pg"}});
  {
    auto live = std::get<std::shared_ptr<db::PgLivePool>>(*state->pools.lock()->get("pg"));
    auto editor = live->editor();
    auto& session = editor.session();
    ASSERT_TRUE(db::pg_exec(session.conn(), "CREATE TEMP TABLE scratch (id integer)"));
  }
  Json names = ok("get_schemas", {{"connectionId", "pg"}});
  for (const auto& n : names) {
    std::string s = n;
    EXPECT_TRUE(s != "information_schema" && s != "pg_catalog" && !s.starts_with("pg_toast") &&
                !s.starts_with("pg_temp"))
        << s;
  }
  Json mine = Json::array();
  for (const auto& n : names)
    for (const char* s : {"Hidden Place", "cols", "helpers", "objects", "public", "q'b\\s"})
      if (n == s) mine.push_back(n);
  EXPECT_EQ(mine, Json({"Hidden Place", "cols", "helpers", "objects", "public", "q'b\\s"}));
}

TEST_F(PgCatalogLists, TablesOfASchema) {
  struct Case {
    Json schema;
    Json expected;
  };
  std::vector<Case> cases{
      // public by default; the foreign table is left out
      {nullptr,
       {table_json("account_names", "public", "VIEW"),
        table_json("accounts", "public", "BASE TABLE")}},
      {"public",
       {table_json("account_names", "public", "VIEW"),
        table_json("accounts", "public", "BASE TABLE")}},
      {"no_such_schema", Json::array()},
      {"q'b\\s", {table_json("it's", "q'b\\s", "BASE TABLE")}},
      {"q'b\\s' OR ''='", Json::array()},
  };
  for (const auto& c : cases) EXPECT_EQ(tables(c.schema), c.expected) << c.schema;
}

TEST_F(PgCatalogLists, TemporaryTablesAreLeftOut) {
  std::string temp_schema;
  {
    auto live = std::get<std::shared_ptr<db::PgLivePool>>(*state->pools.lock()->get("pg"));
    auto editor = live->editor();
    auto& session = editor.session();
    ASSERT_TRUE(db::pg_exec(session.conn(), "CREATE TEMP TABLE scratch (id integer)"));
    auto r = db::pg_exec(session.conn(),
                         "SELECT nspname FROM pg_namespace WHERE oid = pg_my_temp_schema()");
    ASSERT_TRUE(r);
    temp_schema = r->text(0, 0).value().value();
  }
  EXPECT_EQ(tables(temp_schema), Json::array());
}

TEST_F(PgCatalogLists, ANulInTheSchemaIsRefusedNotCut) {
  EXPECT_EQ(error("get_tables", {{"connectionId", "pg"}, {"schema", "public\0x"s}}),
            db::kPgNulRefused);
}

}  // namespace
}  // namespace marovent
