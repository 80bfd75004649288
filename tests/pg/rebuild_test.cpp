#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "change_fixture.hpp"

namespace marovent {
namespace {

// The reorder rebuild: the script command's checks, the script run through execute_change as
// the table form stages it, and the readiness probes, on real tables.
class PgRebuild : public PgChange {
 protected:
  void TearDown() override {
    for (const auto& role : roles)
      run(fmt::format("DROP OWNED BY \"{0}\"; DROP ROLE IF EXISTS \"{0}\"", role));
    run(fmt::format("DROP SCHEMA IF EXISTS {}_types CASCADE", schema));
    PgChange::TearDown();
  }
  std::string role_name(const std::string& suffix) {
    roles.push_back(schema + "_" + suffix);
    run(fmt::format("DROP OWNED BY \"{0}\"; DROP ROLE IF EXISTS \"{0}\"", roles.back()));
    return roles.back();
  }
  // The table's columns as the table form sends them after loading them.
  Json form_columns(const std::string& table) {
    Json out = Json::array();
    for (const auto& c :
         ok("get_table_columns", {{"connectionId", "pg"}, {"schema", schema}, {"table", table}}))
      out.push_back({{"name", c["name"]},
                     {"type", c["data_type"]},
                     {"nullable", c["is_nullable"]},
                     {"default", c["default_value"]},
                     {"is_pk", c["is_pk"]},
                     {"row_id", "r1"}});
    return out;
  }
  Result<Json> script_for(const std::string& table, const Json& columns) {
    return call(
        "build_rebuild_script",
        {{"connectionId", "pg"}, {"schema", schema}, {"table", table}, {"newColumns", columns}});
  }
  Json readiness(const std::string& table, const std::string& in_schema = "") {
    return ok("get_table_rebuild_readiness", {{"connectionId", "pg"},
                                              {"schema", in_schema.empty() ? schema : in_schema},
                                              {"table", table}});
  }
  std::string dump() {
    testing_env::PgServer pg;
    std::string command = fmt::format(
        "PGPASSWORD='{}' pg_dump -s -h '{}' -p {} -U '{}' -n '{}' -n '{}_types' '{}' 2>&1",
        pg.password, pg.host, pg.port, pg.user, schema, schema, schema_browser_db());
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    // The dump's guard lines carry a key that is new on every run.
    std::string kept;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      std::string line = out.substr(start, end - start);
      if (!line.starts_with("\\restrict") && !line.starts_with("\\unrestrict")) kept += line + "\n";
      start = end + 1;
    }
    return kept;
  }

  std::vector<std::string> roles;
};

Json reversed(Json columns) {
  std::reverse(columns.begin(), columns.end());
  return columns;
}

TEST_F(PgRebuild, OnlyTheOrderMayChange) {
  run(fmt::format("CREATE TABLE {}.r (a int NOT NULL, b text, c varchar(10))", schema));
  const Json live = form_columns("r");
  ASSERT_EQ(live.size(), 3u);
  EXPECT_TRUE(script_for("r", live)) << "the same order still gives a script";
  const std::string refused =
      "Reorder must preserve column names and types; undo attribute changes or stage a diff";
  auto changed = [&](auto edit) {
    Json columns = live;
    edit(columns);
    return columns;
  };
  struct Case {
    std::string what;
    Json columns;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"reordered", reversed(live), true},
      {"a trailing blank", changed([](Json& c) { c[1]["type"] = "text "; }), true},
      {"nullability and defaults are not compared", changed([](Json& c) {
         c[0]["nullable"] = true;
         c[1]["default"] = "'x'";
       }),
       true},
      {"renamed", changed([](Json& c) { c[1]["name"] = "bb"; }), false},
      {"a type changed", changed([](Json& c) { c[1]["type"] = "integer"; }), false},
      {"a type in other case", changed([](Json& c) { c[1]["type"] = "TEXT"; }), false},
      {"a type with a width", changed([](Json& c) { c[2]["type"] = "character varying(10)"; }),
       false},
      {"a column added", changed([](Json& c) {
         c.push_back({{"name", "d"}, {"type", "text"}, {"nullable", true}, {"is_pk", false}});
       }),
       false},
      {"a column dropped", changed([](Json& c) { c.erase(c.begin()); }), false},
      {"one twice, one left out", changed([](Json& c) { c[2] = c[1]; }), false},
  };
  for (const auto& c : cases) {
    auto r = script_for("r", c.columns);
    if (c.passes)
      EXPECT_TRUE(r) << c.what << ": " << r.error();
    else
      EXPECT_EQ(r ? "" : r.error(), refused) << c.what;
  }
  EXPECT_EQ(
      error(
          "build_rebuild_script",
          {{"connectionId", "pg"}, {"schema", schema}, {"table", "nothing"}, {"newColumns", live}}),
      refused);
  EXPECT_EQ(error("build_rebuild_script", {{"connectionId", "pg"},
                                           {"schema", schema},
                                           {"table", "r"},
                                           {"newColumns", Json::object()}}),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(
      error("build_rebuild_script",
            {{"connectionId", "gone"}, {"schema", schema}, {"table", "r"}, {"newColumns", 1}}),
      "Connection not found");
}

TEST_F(PgRebuild, TheRichTableKeepsItsRowsAndItsDefinition) {
  std::string owner = role_name("owner");
  std::string reader = role_name("reader");
  ASSERT_EQ(
      run(fmt::format(R"(
CREATE ROLE "{owner}"; CREATE ROLE "{reader}";
DROP SCHEMA IF EXISTS {s}_types CASCADE;
CREATE SCHEMA {s}_types;
CREATE TYPE {s}_types.mood AS ENUM ('sad', 'ok', 'happy');
CREATE TABLE {s}.other (id int PRIMARY KEY, rich_id int);
CREATE TABLE {s}.rich (
  id serial PRIMARY KEY,
  title varchar(50) NOT NULL,
  price numeric(10,2) DEFAULT 1.50 CHECK (price >= 0),
  tags text[],
  code char(3) COLLATE "C",
  mood {s}_types.mood,
  period int4range,
  parent_id int REFERENCES {s}.rich(id) ON DELETE SET NULL,
  other_id int REFERENCES {s}.other(id),
  UNIQUE (title, code),
  EXCLUDE USING gist (period WITH &&)
) WITH (fillfactor = 70);
CREATE INDEX rich_lower_title ON {s}.rich (lower(title));
ALTER TABLE {s}.other ADD CONSTRAINT other_rich FOREIGN KEY (rich_id) REFERENCES {s}.rich(id);
INSERT INTO {s}.other VALUES (1, NULL);
INSERT INTO {s}.rich (title, price, tags, code, mood, period, other_id)
  SELECT 'title ' || i, i, ARRAY['a', 'b' || i], 'c' || (i % 10), 'ok', int4range(i * 10, i * 10 + 5), 1
  FROM generate_series(1, 40) i;
UPDATE {s}.rich SET parent_id = id - 1 WHERE id > 1;
UPDATE {s}.other SET rich_id = 3;
ALTER TABLE {s}.rich OWNER TO "{owner}";
GRANT SELECT ON {s}.rich TO PUBLIC;
GRANT SELECT ON {s}.rich TO "{reader}" WITH GRANT OPTION;
GRANT INSERT ON {s}.rich TO "{reader}";
GRANT UPDATE (title) ON {s}.rich TO "{reader}";
COMMENT ON TABLE {s}.rich IS 'the rich table''s comment';
COMMENT ON COLUMN {s}.rich.title IS 'its title';
ALTER TABLE {s}.rich ENABLE ROW LEVEL SECURITY;
ALTER TABLE {s}.rich FORCE ROW LEVEL SECURITY;
)",
                      fmt::arg("s", schema), fmt::arg("owner", owner), fmt::arg("reader", reader))),
      "");
  const std::string rows =
      "SELECT string_agg(format('%s|%s|%s|%s|%s|%s|%s|%s|%s', id, title, "
      "price, tags, code, mood, period, parent_id, other_id), ';' ORDER BY "
      "id) FROM rich";
  std::string rows_before = scalar(rows);
  std::string dump_before = dump();
  ASSERT_NE(dump_before.find("CREATE TABLE"), std::string::npos) << dump_before;

  auto rebuilt = script_for("rich", reversed(form_columns("rich")));
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  auto ran = apply(script("rebuild_table", rebuilt->get<std::string>()));
  ASSERT_TRUE(ran) << ran.error() << "\n" << rebuilt->get<std::string>();

  EXPECT_EQ(scalar(rows), rows_before);
  EXPECT_EQ(scalar("SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE "
                   "attrelid = 'rich'::regclass AND attnum > 0"),
            "other_id,parent_id,period,mood,code,tags,price,title,id");
  // The sequence goes on where it was.
  EXPECT_EQ(scalar("INSERT INTO rich (title, period) VALUES ('new', int4range(9000, 9001)) "
                   "RETURNING id"),
            "41");

  // pg_dump sees the same table, but for the order of its column lines.
  std::string dump_after = dump();
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == ',') line.pop_back();
      out.push_back(line);
      start = end + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(lines(dump_after), lines(dump_before));
  // The rest of the dump is the same text.
  auto without_rich_columns = [&](const std::string& text) {
    auto start = text.find(fmt::format("CREATE TABLE {}.rich (\n", schema));
    if (start == std::string::npos) return text;
    return text.substr(0, start) + text.substr(text.find("\n)", start));
  };
  EXPECT_EQ(without_rich_columns(dump_after), without_rich_columns(dump_before));
  if (HasFailure()) {
    std::ofstream(dir.path() / "before.sql") << dump_before;
    std::ofstream(dir.path() / "after.sql") << dump_after;
    ADD_FAILURE() << "diff " << (dir.path() / "before.sql") << " " << (dir.path() / "after.sql")
                  << "\n"
                  << rebuilt->get<std::string>();
  }
}

TEST_F(PgRebuild, ColumnSettingsGrantorsAndUnloggedSurvive) {
  std::string owner = role_name("owner");
  std::string reader = role_name("reader");
  std::string third = role_name("third");
  ASSERT_EQ(run(fmt::format(R"(
CREATE ROLE "{owner}"; CREATE ROLE "{reader}"; CREATE ROLE "{third}";
CREATE UNLOGGED TABLE {s}.kept (id int PRIMARY KEY, body text COMPRESSION lz4, n int,
  code varchar(5));
INSERT INTO {s}.kept SELECT i, repeat('body ' || i, 2000), i % 7, 'c' || i FROM generate_series(1, 20) i;
ALTER TABLE {s}.kept ALTER COLUMN body SET STORAGE EXTERNAL, ALTER COLUMN n SET STATISTICS 500,
  ALTER COLUMN code SET (n_distinct = 100), ALTER COLUMN id SET STORAGE PLAIN;
ALTER TABLE {s}.kept OWNER TO "{owner}";
GRANT USAGE ON SCHEMA {s} TO "{reader}";
GRANT SELECT, INSERT ON {s}.kept TO "{reader}" WITH GRANT OPTION;
GRANT UPDATE (n) ON {s}.kept TO "{reader}" WITH GRANT OPTION;
SET ROLE "{reader}";
GRANT SELECT ON {s}.kept TO "{third}" WITH GRANT OPTION;
GRANT INSERT ON {s}.kept TO "{third}";
GRANT UPDATE (n) ON {s}.kept TO "{third}";
RESET ROLE;
)",
                            fmt::arg("s", schema), fmt::arg("owner", owner),
                            fmt::arg("reader", reader), fmt::arg("third", third))),
            "");
  // What the catalog says of the columns and of every privilege, grantor included.
  const std::string columns =
      "SELECT string_agg(format('%s:%s:%s:%s:%s', attname, attstorage, attstattarget, "
      "attoptions, attcompression), ' ' ORDER BY attname) FROM pg_attribute WHERE attrelid = "
      "'kept'::regclass AND attnum > 0";
  const std::string grants =
      "SELECT string_agg(g, ' ' ORDER BY g) FROM (SELECT format('%s>%s:%s:%s', "
      "a.grantor::regrole, a.grantee::regrole, a.privilege_type, a.is_grantable) AS g FROM "
      "pg_class c, aclexplode(c.relacl) a WHERE c.oid = 'kept'::regclass UNION ALL SELECT "
      "format('%s(%s)>%s:%s:%s', a.grantor::regrole, att.attname, a.grantee::regrole, "
      "a.privilege_type, a.is_grantable) FROM pg_attribute att, aclexplode(att.attacl) a WHERE "
      "att.attrelid = 'kept'::regclass) x";
  const std::string rows =
      "SELECT string_agg(format('%s|%s|%s|%s', id, md5(body), n, code), ';' ORDER BY id) FROM kept";
  // External storage keeps the values as written, uncompressed.
  const std::string stored = "SELECT sum(pg_column_size(body)) FROM kept";
  std::string columns_before = scalar(columns);
  std::string grants_before = scalar(grants);
  std::string rows_before = scalar(rows);
  std::string stored_before = scalar(stored);
  ASSERT_NE(columns_before.find("body:e:-1::l"), std::string::npos) << columns_before;
  ASSERT_NE(grants_before.find(reader + ">" + third + ":SELECT:t"), std::string::npos)
      << grants_before;

  auto rebuilt = script_for("kept", reversed(form_columns("kept")));
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  auto ran = apply(script("rebuild_table", rebuilt->get<std::string>()));
  ASSERT_TRUE(ran) << ran.error() << "\n" << rebuilt->get<std::string>();

  EXPECT_EQ(scalar("SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE "
                   "attrelid = 'kept'::regclass AND attnum > 0"),
            "code,n,body,id");
  EXPECT_EQ(scalar(columns), columns_before);
  EXPECT_EQ(scalar("SELECT relpersistence FROM pg_class WHERE oid = 'kept'::regclass"), "u");
  EXPECT_EQ(scalar(grants), grants_before);
  EXPECT_EQ(scalar(rows), rows_before);
  EXPECT_EQ(scalar(stored), stored_before);
  // The program's session acts as itself again once the rebuild is committed.
  EXPECT_EQ(ok("execute_query",
               {{"connectionId", "pg"},
                {"query", "SELECT current_user::text = session_user::text"}})["rows"][0][0],
            Json(true));
}

TEST_F(PgRebuild, ReadinessReasonsOnRealTables) {
  ASSERT_EQ(run(fmt::format(R"(
SET search_path = {s};
CREATE TABLE plain (id serial PRIMARY KEY, n int DEFAULT 0, p int REFERENCES parent(id));
CREATE TABLE guarded (id int);
CREATE FUNCTION noop() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';
CREATE TRIGGER t BEFORE INSERT ON guarded FOR EACH ROW EXECUTE FUNCTION noop();
ALTER TABLE guarded ENABLE ROW LEVEL SECURITY;
CREATE POLICY p ON guarded USING (true);
CREATE TABLE parts (id int, k int) PARTITION BY RANGE (k);
CREATE TABLE parts_1 PARTITION OF parts FOR VALUES FROM (0) TO (10);
CREATE TABLE inherited_from (id int);
CREATE TABLE heir () INHERITS (inherited_from);
CREATE TABLE ident (id int GENERATED ALWAYS AS IDENTITY);
CREATE TABLE gen (a int, b int GENERATED ALWAYS AS (a * 2) STORED);
CREATE TABLE viewed (id int);
CREATE VIEW viewer AS SELECT id FROM viewed;
)",
                            fmt::arg("s", schema))),
            "");
  auto reasons = [&](const std::string& table) { return readiness(table)["reasons"]; };
  EXPECT_EQ(readiness("plain"), Json::parse(R"({"ok": true, "reasons": []})"));
  // parent carries the internal triggers of the key that child holds on it.
  EXPECT_EQ(readiness("parent"),
            Json::parse(R"({"ok": false, "reasons": ["table has dependent views"]})"));
  EXPECT_EQ(reasons("guarded"), Json::parse(R"(["table has triggers", "table has RLS policies"])"));
  EXPECT_EQ(reasons("parts_1"), Json::parse(R"(["table participates in inheritance"])"));
  EXPECT_EQ(reasons("parts"), Json::parse(R"(["table is partitioned"])"));
  EXPECT_EQ(reasons("inherited_from"), Json::array());
  EXPECT_EQ(reasons("heir"), Json::parse(R"(["table participates in inheritance"])"));
  EXPECT_EQ(reasons("ident"), Json::parse(R"(["table has generated/identity columns"])"));
  EXPECT_EQ(reasons("gen"), Json::parse(R"(["table has generated/identity columns"])"));
  EXPECT_EQ(reasons("viewed"), Json::parse(R"(["table has dependent views"])"));
  EXPECT_EQ(readiness("nothing", "no_schema"), Json::parse(R"({"ok": true, "reasons": []})"));
  // The script command refuses on the same probes.
  EXPECT_EQ(error("build_rebuild_script", {{"connectionId", "pg"},
                                           {"schema", schema},
                                           {"table", "guarded"},
                                           {"newColumns", form_columns("guarded")}}),
            "table has triggers; table has RLS policies");
  EXPECT_EQ(error("get_table_rebuild_readiness",
                  {{"connectionId", "gone"}, {"schema", schema}, {"table", "plain"}}),
            "Connection not found");
}

TEST_F(PgRebuild, AFailedQueryGivesTheMaskedText) {
  // A function of the schema that shadows the catalog's for one role's sessions only, raising a
  // text that holds a connection address and a password, longer than an error may be.
  std::string message =
      "postgresql://admin:hunter2@db.example/x password=hunter2 " + std::string(500, 'x');
  const std::string shadowed = role_name("shadowed");
  ASSERT_EQ(run(fmt::format("CREATE TABLE {0}.r (a int, b int);"
                            "CREATE FUNCTION {0}.quote_literal(text) RETURNS text LANGUAGE plpgsql "
                            "AS $$BEGIN RAISE EXCEPTION '{1}'; END$$;"
                            "CREATE ROLE \"{2}\" LOGIN PASSWORD 'shadowed';"
                            "ALTER ROLE \"{2}\" SET search_path = {0}, pg_catalog;"
                            "GRANT USAGE ON SCHEMA {0} TO \"{2}\";"
                            "GRANT SELECT ON {0}.r TO \"{2}\"",
                            schema, message, shadowed)),
            "");
  const Json columns = form_columns("r");
  connect("pg", pg_config(schema_browser_db(), shadowed, "shadowed"));
  auto text =
      error("build_rebuild_script",
            {{"connectionId", "pg"}, {"schema", schema}, {"table", "r"}, {"newColumns", columns}});
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("ERROR: [redacted", 0), 0u) << text;
  EXPECT_LE(text.size(), 400u);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
  connect("pg", pg_config(schema_browser_db()));
}

}  // namespace
}  // namespace marovent
