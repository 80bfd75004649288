/*
 * Checks the lists of databases, schemas and tables that the commands read from a live PostgreSQL
 * catalog. Some expectations are written out, while those for relation kinds and partitions are
 * taken from psql run on the same database, so two independent readings must agree. The
 * temporary-table tests borrow the pool's editor session to set up state that the commands must
 * then leave out. Several tests depend on the exact content and order of the prepared schemas.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <sstream>

#include "../support/psql_cli.hpp"
#include "drivers/pg/query.hpp"
#include "schema_app.hpp"

namespace marovent {
namespace {

using namespace std::string_literals;

class PgCatalogLists : public PgSchemaTest {
 protected:
  // A JSON null as the schema asks for the default one.
  Json tables(const Json& schema) { return ok_in("get_tables", "pg", schema); }
};

TEST_F(PgCatalogLists, DatabasesLeaveOutTemplates) {
  Json names = ok("get_databases", {{"connectionId", "pg"}});
  auto has = [&](const std::string& n) { return std::ranges::find(names, Json(n)) != names.end(); };
  EXPECT_TRUE(has("postgres"));
  EXPECT_TRUE(has(schema_browser_db()));
  EXPECT_FALSE(has("template0"));
  EXPECT_FALSE(has("template1"));
  // JSON strings compare by their bytes, so upper case sorts before lower case.
  EXPECT_TRUE(std::ranges::is_sorted(names));
}

TEST_F(PgCatalogLists, SchemasLeaveOutSystemSchemas) {
  // A temporary table makes this session's temporary schemas exist.
  ok("get_tables", {{"connectionId", "pg"}});
  {
    // The lock on the pools lasts only for this statement; the shared pointer keeps the pool alive
    // afterwards. The enclosing braces destroy the editor handle before the next command runs.
    auto live = std::get<std::shared_ptr<db::PgLivePool>>(*state->pools.lock()->get("pg"));
    auto editor = live->editor();
    auto& session = editor.session();
    // PostgreSQL creates a session's pg_temp and pg_toast_temp schemas with its first temporary
    // table. Without this statement the checks on those prefixes might have nothing to catch.
    ASSERT_TRUE(db::pg_exec(session.conn(), "CREATE TEMP TABLE scratch (id integer)"));
  }
  Json names = ok("get_schemas", {{"connectionId", "pg"}});
  for (const auto& n : names) {
    std::string s = n;
    EXPECT_TRUE(s != "information_schema" && s != "pg_catalog" && !s.starts_with("pg_toast") &&
                !s.starts_with("pg_temp"))
        << s;
  }
  // Only the six known schemas are compared, so others in the database do no harm. The outer loop
  // follows the reply, which keeps its order in mine: a wrong order fails as well as a missing
  // name.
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
  // The last two rows show that the schema is compared as one value: a name with a quote and a
  // backslash finds its table, and text that continues after a quote is just a name no schema has.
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

// Each relation of a schema with the kind psql's \d gives it, and each partition with the
// table and bound its \d prints on "Partition of:".
TEST_F(PgCatalogLists, EveryKindOfRelationIsListedAsPsqlNamesIt) {
  // The options -A and -t give one bare line per relation with fields separated by |, which the
  // comparison below relies on.
  auto psql = [&](const std::string& command) {
    return test_support::psql_client({"-A", "-t", "-c", command}, schema_browser_db()).out;
  };
  // The partitioned mark is left out of the record when it does not apply, so a missing one reads
  // as false.
  auto kind = [](const Json& t) -> std::string {
    if (t["table_type"] == "VIEW") return "view";
    if (t["table_type"] == "MATERIALIZED VIEW") return "materialized view";
    return t.value("partitioned", false) ? "partitioned table" : "table";
  };
  for (const char* schema : {"kinds", "kinds_other", "public"}) {
    SCOPED_TRACE(schema);
    Json listed = tables(schema);
    // All rows are joined into one text, so the comparison also covers their order.
    std::string ours;
    for (const auto& t : listed)
      ours += fmt::format("{}|{}|{}\n", t["schema"].get<std::string>(),
                          t["name"].get<std::string>(), kind(t));
    std::string theirs;
    std::istringstream lines(psql(fmt::format("\\dtvm {}.*", schema)));
    // A psql line has four fields, such as kinds|m_2021|partitioned table|owner. Cutting at the
    // last | leaves the three that the reply can match; the owner depends on the installation.
    for (std::string line; std::getline(lines, line);)
      theirs += line.substr(0, line.rfind('|')) + "\n";  // without the owner
    EXPECT_EQ(ours, theirs);
    for (const auto& t : listed) {
      std::string name = t["schema"].get<std::string>() + "." + t["name"].get<std::string>();
      // In psql's own layout: the footer lines go with -t.
      std::string described =
          test_support::psql_client({"-c", "\\d " + name}, schema_browser_db()).out;
      // The check works both ways: a record without partition_of must have no such line in psql's
      // description, and one with it must match the line up to its end. For m_rest that is
      // "Partition of: kinds.measurements DEFAULT".
      std::size_t at = described.find("Partition of: ");
      if (!t.contains("partition_of")) {
        EXPECT_EQ(at, std::string::npos) << name;
        continue;
      }
      const auto& parent = t["partition_of"];
      ASSERT_NE(at, std::string::npos) << name;
      EXPECT_EQ(described.substr(at, described.find('\n', at) - at),
                fmt::format("Partition of: {}.{} {}", parent["schema"].get<std::string>(),
                            parent["name"].get<std::string>(), parent["bound"].get<std::string>()));
    }
  }
  // The records themselves: the marks only where they say something.
  Json part = tables("kinds_other")[0];
  // This partition lives in another schema than its table, so partition_of has to name the
  // parent's schema. It is not divided further, so the record has no partitioned mark.
  EXPECT_EQ(part, Json::parse(R"({"name": "m_rest", "schema": "kinds_other",
      "table_type": "BASE TABLE", "partition_of":
      {"schema": "kinds", "name": "measurements", "bound": "DEFAULT"}})"));
  Json kinds = tables("kinds");
  // A table can be a partition and be partitioned itself, and then carries both marks. The raw
  // string needs the delimiter j because the bound ends in a parenthesis followed by a quote,
  // which would close a plain one. The index depends on the sorted content of kinds: a relation
  // added ahead of it shifts the position.
  EXPECT_EQ(kinds[1], Json::parse(R"j({"name": "m_2021", "schema": "kinds",
      "table_type": "BASE TABLE", "partitioned": true, "partition_of": {"schema": "kinds",
      "name": "measurements", "bound": "FOR VALUES FROM ('2021-01-01') TO ('2022-01-01')"}})j"));
  EXPECT_EQ(kinds[6], table_json("totals", "kinds", "MATERIALIZED VIEW"));
}

TEST_F(PgCatalogLists, TemporaryTablesAreLeftOut) {
  std::string temp_schema;
  {
    auto live = std::get<std::shared_ptr<db::PgLivePool>>(*state->pools.lock()->get("pg"));
    auto editor = live->editor();
    auto& session = editor.session();
    ASSERT_TRUE(db::pg_exec(session.conn(), "CREATE TEMP TABLE scratch (id integer)"));
    // The schema's name differs between sessions, so it must be asked for in the session that
    // created the table.
    auto r = db::pg_exec(session.conn(),
                         "SELECT nspname FROM pg_namespace WHERE oid = pg_my_temp_schema()");
    ASSERT_TRUE(r);
    temp_schema = r->text(0, 0).value().value();
  }
  // The schema exists and holds scratch, so the empty list comes from leaving temporary tables out
  // and not from an unknown name.
  EXPECT_EQ(tables(temp_schema), Json::array());
}

TEST_F(PgCatalogLists, ANulInTheSchemaIsRefusedNotCut) {
  // The s suffix keeps all eight characters, with the NUL and the x. Cut at the NUL, the name
  // would read public and the command would list that schema's tables.
  EXPECT_EQ(error("get_tables", {{"connectionId", "pg"}, {"schema", "public\0x"s}}),
            db::kPgNulRefused);
}

}  // namespace
}  // namespace marovent
