#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "../support/psql_cli.hpp"
#include "change_fixture.hpp"
#include "db/grid/changes/change_checks.hpp"

namespace marovent {
namespace {

TEST_F(PgChange, RowStatementsByKeyAndCtid) {
  EXPECT_TRUE(apply(row_change("update", {{"id", 1}}, {{"name", "uno"}, {"n", -1}})));
  EXPECT_EQ(scalar("SELECT name || n FROM keyed WHERE id = 1"), "uno-1");
  std::string ctid = scalar("SELECT ctid::text FROM loose WHERE b = 2");
  EXPECT_TRUE(apply(row_change("update", {{"ctid", ctid}}, {{"b", 20}}, "loose")));
  EXPECT_EQ(scalar("SELECT string_agg(b::text, ',' ORDER BY b) FROM loose"), "1,20");
  // The update moved the row: its old ctid now locates nothing.
  auto stale = apply(row_change("delete", {{"ctid", ctid}}, {}, "loose"));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), "row was modified or removed by another session");
  EXPECT_TRUE(apply(row_change("delete", {{"id", 2}}, {})));
  EXPECT_EQ(scalar("SELECT count(*) FROM keyed"), "1");
}

// A role that row-level security keeps from a row finds no row to change: the reply says that
// no visible row matched, not that another session took it. Where no policy applies, a row
// that is gone is reported as before.
TEST_F(PgChange, ARowHiddenByRowLevelSecurityIsReportedAsNotVisible) {
  const std::string role = fmt::format("chg_rls_{}", ::getpid());
  ASSERT_EQ(run(fmt::format("DROP ROLE IF EXISTS {0}; CREATE ROLE {0} LOGIN PASSWORD 'rls-pw';"
                            "CREATE TABLE {1}.guarded (id int PRIMARY KEY, owner text, v int);"
                            "INSERT INTO {1}.guarded VALUES (1, '{0}', 1), (2, 'someone', 2);"
                            "ALTER TABLE {1}.guarded ENABLE ROW LEVEL SECURITY;"
                            "CREATE POLICY mine ON {1}.guarded USING (owner = current_user);"
                            "GRANT USAGE ON SCHEMA {1} TO {0};"
                            "GRANT SELECT, UPDATE, DELETE ON {1}.guarded, {1}.keyed TO {0};",
                            role, schema)),
            "");
  connect("rls", pg_config(schema_browser_db(), role, "rls-pw"));
  auto as_role = [&](const Json& change) {
    return call("execute_change", {{"connectionId", "rls"}, {"change", change}});
  };
  const std::string hidden =
      "no visible row matched: the row was modified or removed by another session, or "
      "row-level security hides it from this role";
  EXPECT_EQ(as_role(row_change("update", {{"id", 2}}, {{"v", 20}}, "guarded")),
            Result<Json>(fail(hidden)));
  EXPECT_EQ(as_role(row_change("delete", {{"id", 2}}, {}, "guarded")), Result<Json>(fail(hidden)));
  EXPECT_EQ(as_role(row_change("update", {{"id", 1}}, {{"v", 10}}, "guarded")), Result<Json>());
  EXPECT_EQ(as_role(row_change("update", {{"id", 9}}, {{"name", "x"}})),
            Result<Json>(fail("row was modified or removed by another session")));
  EXPECT_EQ(scalar("SELECT string_agg(v::text, ',' ORDER BY id) FROM guarded"), "10,2");
  call("db_disconnect", {{"connectionId", "rls"}});
  run(fmt::format("DROP SCHEMA {1} CASCADE; DROP OWNED BY {0}; DROP ROLE {0}", role, schema));
}

// A table kept by rules, as partitioning was done before declarative partitions: its INSTEAD
// rules put each row in another table, and the server reports 0 rows inserted. The reply says
// what the server did instead of blaming another session, and the insert is undone. The same
// for a BEFORE INSERT trigger that returns no row.
TEST_F(PgChange, AnInsertTheServerPutsElsewhereSaysWhatTheServerDid) {
  ASSERT_EQ(
      run(fmt::format(
          "SET search_path = {};"
          "CREATE TABLE measurement (at date NOT NULL, v int);"
          "CREATE TABLE measurement_2006 (CHECK (at < '2007-01-01')) INHERITS (measurement);"
          "CREATE TABLE measurement_2007 (CHECK (at >= '2007-01-01')) INHERITS (measurement);"
          "CREATE RULE to_2006 AS ON INSERT TO measurement WHERE new.at < '2007-01-01' "
          "  DO INSTEAD INSERT INTO measurement_2006 VALUES (new.*);"
          "CREATE RULE to_2007 AS ON INSERT TO measurement WHERE new.at >= '2007-01-01' "
          "  DO INSTEAD INSERT INTO measurement_2007 VALUES (new.*);"
          "CREATE TABLE skipped (v int);"
          "CREATE FUNCTION skip() RETURNS trigger LANGUAGE plpgsql AS "
          "  $$ BEGIN RETURN NULL; END $$;"
          "CREATE TRIGGER drop_it BEFORE INSERT ON skipped FOR EACH ROW EXECUTE FUNCTION skip();",
          schema)),
      "");
  // What psql's session is told: the rule's insert of no row.
  auto told = test_support::psql_client(
      {"-c", fmt::format("INSERT INTO {}.measurement VALUES ('2006-05-01', 1)", schema)},
      schema_browser_db());
  EXPECT_EQ(told.out, "INSERT 0 0\n") << told.err;
  run(fmt::format("DELETE FROM {}.measurement", schema));

  const std::string advice =
      "; the insert was rolled back. Insert the row into the table that should hold it, or run "
      "the INSERT in the query editor";
  struct Case {
    std::string table;
    Json values;
    std::string text;
  };
  const std::vector<Case> cases{
      {"measurement",
       {{"at", "2006-05-01"}, {"v", 1}},
       fmt::format("the server inserted no row into \"{}\".\"measurement\": its INSTEAD rules "
                   "to_2006, to_2007 ran in place of the insert, which reported 0 rows{}",
                   schema, advice)},
      {"skipped",
       {{"v", 1}},
       fmt::format("the server inserted no row into \"{}\".\"skipped\": its BEFORE INSERT "
                   "trigger drop_it returned no row{}",
                   schema, advice)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(apply(row_change("insert", {}, c.values, c.table)), Result<Json>(fail(c.text)));
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM measurement"), "0");
  // Without the trigger the row goes in.
  run(fmt::format("DROP TRIGGER drop_it ON {}.skipped", schema));
  EXPECT_EQ(apply(row_change("insert", {}, {{"v", 2}}, "skipped")), Result<Json>());
  EXPECT_EQ(scalar("SELECT count(*) FROM skipped"), "1");
}

// A row located by position is changed only while it holds the values the user saw: once it
// is gone and another row has taken its place, the edit and the delete are refused and the
// other row stays as it is.
TEST_F(PgChange, ARowLocatedByPositionIsChangedOnlyWhileItHoldsWhatWasSeen) {
  Json seen = page_rows("loose");  // ('x', 1, ctid), ('x', 2, ctid)
  ASSERT_EQ(seen.size(), 2u);
  const Json& second = seen[1];
  ASSERT_EQ(second[1], 2);
  const std::string ctid = second[2];
  // Another session removes the rows and adds others, which take their places (as rows do in
  // places a VACUUM has freed; emptied, the table gives them the same places every time).
  // The row in that place holds the same a as the one seen, another b.
  ASSERT_EQ(run("TRUNCATE loose; INSERT INTO loose VALUES ('x', 98), ('x', 99)"), "");
  ASSERT_EQ(scalar("SELECT ctid::text FROM loose WHERE b = 99"), ctid);
  struct Case {
    std::string what;
    std::string type;
    Json old_data;  // as the grid sends it: the row as seen
    Json new_data;
  };
  const Json row_seen = {{"a", second[0]}, {"b", second[1]}};
  const std::vector<Case> cases{
      {"an edit of the value both rows hold", "update", row_seen, {{"a", "z"}}},
      {"an edit of the value they differ in", "update", row_seen, {{"b", 7}}},
      {"an edit held to the other column alone", "update", {{"b", second[1]}}, {{"a", "z"}}},
      {"a delete", "delete", row_seen, Json::object()},
  };
  const Result<Json> gone = fail("row was modified or removed by another session");
  for (const auto& c : cases) {
    Json change = row_change(c.type, {{"ctid", ctid}}, c.new_data, "loose");
    change["old_data"] = c.old_data.dump();
    EXPECT_EQ(apply(change), gone) << c.what;
  }
  EXPECT_EQ(scalar("SELECT a || b FROM loose WHERE ctid = '" + ctid + "'"), "x99");

  // While the row holds what was seen, it is changed; NULL matches NULL.
  ASSERT_EQ(run("UPDATE loose SET a = NULL WHERE b = 99"), "");
  std::string now = scalar("SELECT ctid::text FROM loose WHERE b = 99");
  Json edit = row_change("update", {{"ctid", now}}, {{"b", 100}}, "loose");
  edit["old_data"] = Json{{"a", nullptr}}.dump();
  EXPECT_EQ(apply(edit), Result<Json>());
  EXPECT_EQ(scalar("SELECT count(*) FROM loose WHERE b = 100 AND a IS NULL"), "1");
}

// Every value of a row as its page shows it matches the row again, whatever the column's type,
// so that holding a row to what was seen refuses nothing that is unchanged.
TEST_F(PgChange, EveryValueAPageShowsMatchesItsRowAgain) {
  ASSERT_EQ(run("CREATE TABLE every (i2 int2, i4 int4, i8 int8, r real, d float8, nan float8,"
                " b bool, u uuid, tz timestamptz, ts timestamp, inf timestamp, dt date, t time,"
                " j json, jb jsonb, n numeric, arr text[], c char(4), vc varchar(9), iv interval,"
                " tx text, nothing int);"
                "INSERT INTO every VALUES (-2, 7, 9007199254740993, 0.1, 1.1e-300, 'NaN', true,"
                " 'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11', '2024-01-01 00:00:00.25+02',"
                " '2024-05-01 13:45:07.123456', 'infinity', '2024-02-29', '24:00',"
                " '{ \"b\": 1, \"a\": 2.50 }', '{\"n\": 12345678901234567890123}', 12.50,"
                " '{a,\"b c\"}', 'ab', 'é', '1 day 02:00', 'line\nbreak', NULL)"),
            "");
  Json rows = page_rows("every");
  ASSERT_EQ(rows.size(), 1u);
  auto columns =
      call("get_table_columns", {{"connectionId", "pg"}, {"schema", schema}, {"table", "every"}});
  ASSERT_TRUE(columns);
  Json seen = Json::object();
  for (std::size_t i = 0; i < columns->size(); ++i) seen[(*columns)[i]["name"]] = rows[0][i];
  Json edit = row_change("update", {{"ctid", rows[0].back()}}, {{"nothing", 1}}, "every");
  edit["old_data"] = seen.dump();
  EXPECT_EQ(apply(edit), Result<Json>()) << seen;
  Json remove = row_change("delete", {{"ctid", page_rows("every")[0].back()}}, {}, "every");
  seen["nothing"] = 1;
  remove["old_data"] = seen.dump();
  EXPECT_EQ(apply(remove), Result<Json>()) << seen;
  EXPECT_EQ(scalar("SELECT count(*) FROM every"), "0");
}

// The rows of a partitioned or inherited table lie in several tables, where positions repeat:
// their page names each row's table beside its position, and an edit or delete changes that
// row alone.
TEST_F(PgChange, RowsOfPartitionedAndInheritedTablesAreLocatedByTableAndPosition) {
  ASSERT_EQ(run("CREATE TABLE parts (k int, v text) PARTITION BY LIST (k);"
                "CREATE TABLE parts_1 PARTITION OF parts FOR VALUES IN (1);"
                "CREATE TABLE parts_2 PARTITION OF parts FOR VALUES IN (2);"
                "INSERT INTO parts VALUES (1, 'a'), (2, 'b');"
                "CREATE TABLE base (k int, v text); CREATE TABLE derived () INHERITS (base);"
                "INSERT INTO base VALUES (1, 'a'); INSERT INTO derived VALUES (2, 'b');"),
            "");
  for (const char* table : {"parts", "base"}) {
    SCOPED_TRACE(table);
    Json rows = page_rows(table);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 4u);  // k, v, then the position and the table
    EXPECT_EQ(rows[0][2], rows[1][2]) << "the positions repeat across the tables";
    const Json* second = rows[0][0] == 2 ? &rows[0] : &rows[1];
    Json key = {{"ctid", (*second)[2]}, {"tableoid", (*second)[3]}};
    Json edit = row_change("update", key, {{"v", "B"}}, table);
    edit["old_data"] = Json{{"v", "b"}}.dump();
    EXPECT_EQ(apply(edit), Result<Json>());
    EXPECT_EQ(scalar(std::string("SELECT string_agg(v, ',' ORDER BY k) FROM ") + table), "a,B");
    Json first = rows[0][0] == 1 ? rows[0] : rows[1];
    Json remove = row_change("delete", {{"ctid", first[2]}, {"tableoid", first[3]}}, {}, table);
    remove["old_data"] = Json{{"k", 1}, {"v", "a"}}.dump();
    EXPECT_EQ(apply(remove), Result<Json>());
    EXPECT_EQ(scalar(std::string("SELECT string_agg(v, ',' ORDER BY k) FROM ") + table), "B");
  }
  // A plain table keeps its one locator cell.
  EXPECT_EQ(page_rows("loose")[0].size(), 3u);
}

TEST_F(PgChange, FailuresLeaveTheRowsAsTheyWere) {
  struct Case {
    const char* label;
    Json change;
    std::string error;
  };
  const Case cases[] = {
      {"null key", row_change("update", {{"id", nullptr}}, {{"name", "z"}}),
       "row was modified or removed by another session"},
      {"two rows share the key", row_change("update", {{"a", "x"}}, {{"b", 7}}, "loose"),
       "ambiguous row match"},
      {"two rows deleted", row_change("delete", {{"a", "x"}}, {}, "loose"), "ambiguous row match"},
      {"NUL in a key value", row_change("update", {{"id", std::string("1\0", 2)}}, {{"name", "z"}}),
       "PostgreSQL does not accept the NUL character (U+0000) in names or values"},
      {"no locator", row_change("update", Json::object(), {{"name", "z"}}),
       "cannot update a row without a primary key or row locator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = apply(c.change);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(scalar("SELECT string_agg(b::text, ',' ORDER BY b) FROM loose"), "1,2");
  EXPECT_EQ(scalar("SELECT string_agg(name, ',' ORDER BY id) FROM keyed"), "one,two");
}

TEST_F(PgChange, DefaultsAndValues) {
  EXPECT_TRUE(apply(row_change("insert", {}, {{"id", 3}})));
  EXPECT_EQ(scalar("SELECT n FROM keyed WHERE id = 3"), "5");
  Json defaults{
      {"type", "insert"}, {"id", "i"}, {"schema", schema}, {"table", "loose"}, {"data", "{}"}};
  EXPECT_TRUE(apply(defaults));
  EXPECT_EQ(scalar("SELECT count(*) FROM loose WHERE a IS NULL AND b IS NULL"), "1");
}

TEST_F(PgChange, BulkInsertIsWholeOrNothing) {
  auto failed = apply(bulk("parent", {"id", "v"}, {{3, 3}, {4, 4}, {5, 500}}));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("row 3: ERROR: ")) << failed.error();
  EXPECT_NE(failed.error().find("parent_v_check"), std::string::npos) << failed.error();
  EXPECT_EQ(scalar("SELECT count(*) FROM parent"), "2");

  EXPECT_TRUE(apply(bulk("parent", {"id", "v"}, Json::array())));
  auto no_columns = apply(bulk("parent", Json::array(), {Json::array()}));
  ASSERT_FALSE(no_columns);
  EXPECT_TRUE(no_columns.error().starts_with("row 1: ")) << no_columns.error();
  EXPECT_TRUE(apply(bulk("parent", {"id", "v"}, {{3, 3}, {4, "4"}})));
  EXPECT_EQ(scalar("SELECT count(*) FROM parent"), "4");
}

// Rows go to the server without waiting for each other, many batches at a time; the row named
// is still the first that failed, and the session serves the next change.
TEST_F(PgChange, BulkInsertNamesTheFirstFailingRowAmongMany) {
  auto rows = [](std::vector<std::pair<int, Json>> changed) {
    Json out = Json::array();
    for (int i = 1; i <= 1000; ++i) out.push_back({i + 10, i % 90});
    for (auto& [row, value] : changed) out[static_cast<std::size_t>(row - 1)] = value;
    return out;
  };
  const std::string nul =
      "row {}: PostgreSQL does not accept the NUL character (U+0000) in "
      "names or values";
  struct Case {
    const char* label;
    Json rows;
    std::string starts_with;
  };
  const Case cases[] = {
      {"a check late in the run", rows({{700, {710, 500}}}), "row 700: ERROR: "},
      {"a check before a NUL", rows({{300, {310, 500}}, {900, {910, std::string("a\0", 2)}}}),
       "row 300: ERROR: "},
      {"a NUL before any failure", rows({{5, {15, std::string("a\0", 2)}}}),
       fmt::format(fmt::runtime(nul), 5)},
      {"a short row", rows({{2, {12}}}), "row 2: ERROR: bind message supplies 1 parameters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = apply(bulk("parent", {"id", "v"}, c.rows));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.starts_with)) << r.error();
    EXPECT_EQ(scalar("SELECT count(*) FROM parent"), "2");
  }
  EXPECT_TRUE(apply(bulk("parent", {"id", "v"}, rows({}))));
  EXPECT_EQ(scalar("SELECT count(*) FROM parent"), "1002");
}

// A change never joins the transaction the user left open in the query editor, where the
// user's ROLLBACK would discard it: every type is refused and nothing runs, also while that
// transaction has failed.
TEST_F(PgChange, EveryChangeIsRefusedWhileTheUsersTransactionIsOpen) {
  const std::string open = db::kUserTransactionOpen;
  auto editor = [&](const std::string& sql) {
    return call("execute_query_multi", {{"connectionId", "pg"}, {"query", sql}});
  };
  for (const char* begin : {"BEGIN; INSERT INTO {}.parent VALUES (7, 7)", "BEGIN; SELECT 1 / 0"}) {
    ASSERT_TRUE(editor(fmt::format(fmt::runtime(begin), schema)));
    for (const auto& change : test_support::one_change_of_each_type(schema)) {
      auto r = apply(change);
      ASSERT_FALSE(r) << change.dump();
      EXPECT_EQ(r.error(), open) << change.dump();
    }
    ASSERT_TRUE(editor("ROLLBACK"));
    EXPECT_EQ(scalar("SELECT string_agg(id::text, ',' ORDER BY id) FROM parent"), "1,2");
    EXPECT_EQ(scalar("SELECT string_agg(name, ',' ORDER BY id) FROM keyed"), "one,two");
    EXPECT_EQ(scalar("SELECT count(*) FROM loose"), "2");
  }
  EXPECT_TRUE(apply(bulk("parent", {"id", "v"}, {{8, 8}})));
  EXPECT_EQ(scalar("SELECT string_agg(id::text, ',' ORDER BY id) FROM parent"), "1,2,8");
}

// A change naming a table longer than PostgreSQL keeps is refused with the limit: the server
// would cut the name to its first 63 bytes and act on the table of that name.
TEST_F(PgChange, NamesLongerThanTheServerKeepsAreRefused) {
  const std::string kept(63, 'k');
  ASSERT_EQ(run(fmt::format("CREATE TABLE {}.{} (a int); INSERT INTO {}.{} VALUES (1)", schema,
                            kept, schema, kept)),
            "");
  const std::string longer = kept + "x";
  const Json refusals[] = {
      {{"type", "drop_table"}, {"id", "d"}, {"schema", schema}, {"table", longer}},
      {{"type", "empty_table"}, {"id", "e"}, {"schema", schema}, {"table", longer}},
      row_change("delete", {{"a", 1}}, {}, longer),
  };
  for (const auto& change : refusals) {
    auto r = apply(change);
    ASSERT_FALSE(r) << change.dump();
    EXPECT_EQ(r.error(), "Name must not be longer than 63 bytes") << change.dump();
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM " + kept), "1");
  EXPECT_TRUE(apply({{"type", "drop_table"}, {"id", "d"}, {"schema", schema}, {"table", kept}}));
}

// Texts that could never be what the user meant are refused before anything runs.
TEST_F(PgChange, EmptyTextsAndRebuildsThatEndTheirTransactionAreRefused) {
  struct Case {
    Json change;
    std::string text;
  };
  auto alter = [&](const std::string& sql) {
    return Json{{"type", "alter_table"}, {"id", "a"},  {"schema", schema},
                {"table", "loose"},      {"sql", sql}, {"rollback_sql", ""}};
  };
  const std::string ends = "A rebuild script must not end its transaction (COMMIT or ROLLBACK)";
  const Case cases[] = {
      {script("ddl", ""), "SQL text is empty"},
      {script("ddl", "  \n "), "SQL text is empty"},
      {script("ddl", "-- nothing"), "SQL text is empty"},
      {alter(""), "SQL text is empty"},
      {script(
           "rebuild_table",
           fmt::format("CREATE TABLE {0}.r1 (x int); COMMIT; CREATE TABLE {0}.r2 (x int)", schema)),
       ends},
      {script("rebuild_table", fmt::format("CREATE TABLE {0}.r1 (x int); rollback", schema)), ends},
      {script("rebuild_table", fmt::format("CREATE TABLE {0}.r1 (x int); END", schema)), ends},
  };
  for (const auto& c : cases) {
    auto r = apply(c.change);
    ASSERT_FALSE(r) << c.change.dump();
    EXPECT_EQ(r.error(), c.text) << c.change.dump();
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND "
                   "tablename IN ('r1', 'r2')"),
            "0");
}

TEST_F(PgChange, ScriptsRunWholeOrNotAtAll) {
  auto two = apply(script("ddl", fmt::format("CREATE TABLE {0}.d1 (x int); CREATE TABLE {0}.d2 "
                                             "(x int)",
                                             schema)));
  EXPECT_FALSE(two);
  EXPECT_EQ(scalar("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND "
                   "tablename IN ('d1', 'd2')"),
            "0");
  auto rebuild =
      apply(script("rebuild_table", fmt::format("ALTER TABLE {0}.keyed ADD COLUMN w text;"
                                                "UPDATE {0}.keyed SET w = 'x';"
                                                "INSERT INTO {0}.keyed VALUES (1, 'dup', 1, 'w');",
                                                schema)));
  ASSERT_FALSE(rebuild);
  EXPECT_NE(rebuild.error().find("keyed_pkey"), std::string::npos) << rebuild.error();
  EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.columns WHERE table_schema = "
                   "current_schema() AND table_name = 'keyed'"),
            "3");
  EXPECT_TRUE(
      apply({{"type", "empty_table"}, {"id", "e"}, {"schema", schema}, {"table", "loose"}}));
  EXPECT_EQ(scalar("SELECT count(*) FROM loose"), "0");
}

TEST_F(PgChange, UnknownConnectionForEveryVariant) {
  for (const auto& c : {row_change("update", {{"id", 1}}, {}), row_change("insert", {}, {}),
                        script("ddl", "x"), bulk("t", {"a"}, {{1}})}) {
    auto r = call("execute_change", {{"connectionId", "nope"}, {"change", c}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Connection not found");
  }
}

}  // namespace
}  // namespace marovent
