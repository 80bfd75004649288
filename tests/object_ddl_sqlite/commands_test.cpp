/*
 * Drives the app's SQLite table commands against real database files and checks the returned text
 * as well as what the file holds afterwards. The usual path is a JSON column list into build, the
 * returned statements into stage, then a look at the file through cli. The app works over its
 * connection "db", while exec and cli go through sqlite3 on the same path, so a result is judged
 * from outside the app. A test that moves to another file has to set path, create the schema and
 * connect again, in that order.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/query_run_app.hpp"
#include "../support/sqlite_cli.hpp"

namespace {

using marovent::Json;

// One column row in the shape the commands take. The default is SQL text, so a string default
// carries its own quotes, as in "'none'", and JSON null means the column has no default.
Json col(const std::string& name, const std::string& type, bool nullable = true, Json def = nullptr,
         bool pk = false) {
  return {{"name", name}, {"type", type}, {"nullable", nullable}, {"default", def}, {"is_pk", pk}};
}

// Fixture that pairs a file on disk with an app connection to it. The helpers return errors as
// values where a test needs to compare the text.
class SqliteObjectDdl : public QueryRunTest {
 protected:
  void SetUp() override {
    path = dir.path() / "objects.db";
    exec("PRAGMA user_version = 0");
    connect("db", {{"db_type", "sqlite"}, {"host", path.string()}});
  }
  // Any output counts as a failure, since sqlite3's error text arrives in the same string; a
  // SELECT that returns rows therefore belongs in cli. The ASSERT leaves only this helper, so the
  // calling test carries on after a failure.
  void exec(const std::string& sql) {
    auto out = marovent::test_support::sqlite3_printed(path, sql);
    ASSERT_EQ(out, "") << sql;
  }
  std::string cli(const std::string& sql) {
    return marovent::test_support::sqlite3_printed(path, sql);
  }

  // Hands back the raw Result, so a caller can check for success before it reads the statements or
  // ask for the error instead.
  marovent::Result<Json> build(const Json& params, const std::string& kind = "table",
                               const std::string& id = "db") {
    return call("build_object_ddl", {{"connectionId", id}, {"kind", kind}, {"params", params}});
  }
  // An unexpected success is reported here and gives an empty string, so a comparison with the
  // expected text fails as well. The dump is evaluated only when the expectation fails, when a
  // value is there to read.
  std::string build_error(const Json& params, const std::string& kind = "table",
                          const std::string& id = "db") {
    auto r = build(params, kind, id);
    EXPECT_FALSE(r) << r->dump();
    return r ? "" : r.error();
  }
  // The statements as the table form stages them: one statement as a "ddl" change, more as
  // one "rebuild_table" change.
  marovent::Result<Json> stage(const Json& statements, bool rebuild = false) {
    // The separator goes between statements and not after the last one: ["A", "B"] becomes
    // "A;\nB", and a single statement is passed on unchanged.
    std::string sql;
    for (const auto& statement : statements) {
      if (!sql.empty()) sql += ";\n";
      sql += statement.get<std::string>();
    }
    // The flag is for a script that arrives as one string with several statements inside: its list
    // has size 1 and would otherwise be sent as "ddl".
    std::string type = rebuild || statements.size() > 1 ? "rebuild_table" : "ddl";
    return call("execute_change", {{"connectionId", "db"},
                                   {"change", {{"type", type}, {"id", "ch-1"}, {"sql", sql}}}});
  }
  // Error text of build_rebuild_script, which takes the column list directly rather than inside an
  // action as build does.
  std::string rebuild_error(const Json& columns, const std::string& table = "t") {
    return error(
        "build_rebuild_script",
        {{"connectionId", "db"}, {"schema", "main"}, {"table", table}, {"newColumns", columns}});
  }

  // The file that exec and cli work on. Assigning it does not move the app's connection, which
  // stays on its old file until connect is called.
  std::filesystem::path path;
};

// Wraps an action in the params that build sends; the cases about a missing or non-text name spell
// their params out instead.
Json table(const std::string& name, Json action) {
  return {{"schema", "main"}, {"name", name}, {"action", std::move(action)}};
}

// Several cases carry more than one fault, so the expected text also fixes which check comes
// first: the connection, then the kind, the action and its op, the lists, the name, and last
// whether the op is known.
TEST_F(SqliteObjectDdl, TextsAndTheirPrecedence) {
  exec("CREATE TABLE t(a int)");
  struct Case {
    std::string what;
    Json params;
    std::string kind;
    std::string text;
  };
  // This row has no type, and the case that uses it has no table name either. Expecting the
  // message about `type` shows that the columns are read before the name is looked for.
  const Json bad_columns = Json::array({{{"name", "a"}}});
  const std::vector<Case> cases = {
      {"another kind", table("t", {{"op", "create"}}), "view",
       "Only table changes are supported on SQLite (kind view)"},
      {"kind in other case", table("t", {{"op", "create"}}), "Table",
       "Only table changes are supported on SQLite (kind Table)"},
      {"params not an object", Json("x"), "table", "missing action"},
      {"no action", Json::object(), "table", "missing action"},
      {"no op", {{"action", Json::object()}}, "table", "missing op"},
      {"op not text", {{"action", {{"op", 1}}}}, "table", "missing op"},
      {"bad columns before a missing name",
       {{"action", {{"op", "edit"}, {"columns", bad_columns}}}},
       "table",
       "missing field `type`"},
      {"columns null",
       {{"action", {{"op", "edit"}, {"columns", nullptr}}}},
       "table",
       "invalid type: null, expected a sequence"},
      {"bad foreign keys",
       {{"action", {{"op", "create"}, {"foreign_keys", {{{"x", 1}}}}}}},
       "table",
       "missing field `columns`"},
      {"no name", {{"action", {{"op", "edit"}}}}, "table", "missing name"},
      {"name not text", {{"name", 3}, {"action", {{"op", "edit"}}}}, "table", "missing name"},
      {"unknown op", table("t", {{"op", "alter"}}), "table", "unknown op alter"},
      {"op in other case", table("t", {{"op", "Create"}}), "table", "unknown op Create"},
      {"a generator's text", table("t", {{"op", "create"}, {"columns", {col("a", "")}}}), "table",
       "column type is required"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_error(c.params, c.kind), c.text) << c.what;
  // Three faults at once: an unknown connection, an unsupported kind and no action. The connection
  // is the one reported.
  EXPECT_EQ(build_error(Json::object(), "nonsense", "gone"), "Connection not found");
  // No columns key: an empty list, which the generator writes as it is.
  EXPECT_EQ(
      ok("build_object_ddl",
         {{"connectionId", "db"}, {"kind", "table"}, {"params", table("n", {{"op", "create"}})}}),
      Json::array({"CREATE TABLE \"main\".\"n\" ()"}));
}

// Takes one table through create, rename, append and rebuild. Each step starts from the table and
// the row left by the step before, so the steps cannot be reordered or run alone.
TEST_F(SqliteObjectDdl, CreateWritesTheFormsKeysAndEditsStepByStep) {
  exec("CREATE TABLE parent(id INTEGER PRIMARY KEY); INSERT INTO parent VALUES (1)");
  // The keys of one foreign key as the form sends them. No on_update is given, and SQLite later
  // reports NO ACTION for it.
  Json key = {{"columns", {"p"}},
              {"ref_schema", "main"},
              {"ref_table", "parent"},
              {"ref_columns", {"id"}},
              {"on_delete", "CASCADE"}};
  auto created = build(
      table("child", {{"op", "create"},
                      {"columns", {col("id", "integer", true, nullptr, true), col("p", "int")}},
                      {"foreign_keys", {key}}}));
  ASSERT_TRUE(created) << created.error();
  ASSERT_EQ(created->size(), 1u);
  ASSERT_TRUE(stage(*created));
  // The fields are id, seq, table, from, to, on_update, on_delete and match, so CASCADE stands in
  // the delete place.
  EXPECT_EQ(cli("PRAGMA foreign_key_list(child)"), "0|0|parent|p|id|NO ACTION|CASCADE|NONE\n");
  // This row is what the later steps follow, to show that data survives each change.
  exec("INSERT INTO child VALUES (1, 1)");

  // A rename, then an append: one statement each, which run as they are.
  auto renamed = build(
      table("child",
            {{"op", "edit"},
             {"columns", {col("id", "INTEGER", true, nullptr, true), col("parent_id", "INT")}}}));
  ASSERT_TRUE(renamed) << renamed.error();
  // The list has the same length and differs only in its second name, which is taken as a rename
  // of p and not as a drop and an add.
  EXPECT_EQ(*renamed,
            Json::array({"ALTER TABLE \"main\".\"child\" RENAME COLUMN \"p\" TO \"parent_id\""}));
  ASSERT_TRUE(stage(*renamed));
  // The new column is NOT NULL, which SQLite accepts in ADD COLUMN only with a default that is not
  // null; the existing row then reads 'none'.
  auto appended =
      build(table("child", {{"op", "edit"},
                            {"columns",
                             {col("id", "INTEGER", true, nullptr, true), col("parent_id", "INT"),
                              col("note", "text", false, "'none'")}}}));
  ASSERT_TRUE(appended) << appended.error();
  ASSERT_EQ(appended->size(), 1u);
  ASSERT_TRUE(stage(*appended));
  EXPECT_EQ(cli("SELECT id, parent_id, note FROM child"), "1|1|none\n");
  EXPECT_EQ(cli("SELECT \"notnull\", dflt_value FROM pragma_table_info('child') WHERE name='note'"),
            "1|'none'\n");

  // A key added in an edit rebuilds the table with it.
  exec("CREATE TABLE other(id INTEGER PRIMARY KEY); INSERT INTO other VALUES (7)");
  // Row 7 in other matches the default of the new column o, so the row carried over by the rebuild
  // points at a parent that exists.
  Json other_key = {
      {"columns", {"o"}}, {"ref_schema", "main"}, {"ref_table", "other"}, {"ref_columns", {"id"}}};
  auto keyed =
      build(table("child", {{"op", "edit"},
                            {"columns",
                             {col("id", "INTEGER", true, nullptr, true), col("parent_id", "INT"),
                              col("note", "TEXT", false, "'none'"), col("o", "int", true, "7")}},
                            {"foreign_keys", {other_key}}}));
  ASSERT_TRUE(keyed) << keyed.error();
  // More than one statement is what makes stage send the change as "rebuild_table".
  EXPECT_GT(keyed->size(), 1u);
  ASSERT_TRUE(stage(*keyed));
  // The row had no o before the rebuild, so its 7 can only come from the column's default.
  EXPECT_EQ(cli("SELECT id, parent_id, note, o FROM child"), "1|1|none|7\n");
  // The edit listed only the key to other. The older key to parent must survive too, with its
  // CASCADE and under the renamed column parent_id.
  EXPECT_EQ(
      cli("SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list('child') "
          "ORDER BY \"table\""),
      "other|o|id|NO ACTION\nparent|parent_id|id|CASCADE\n");
  EXPECT_EQ(cli("PRAGMA foreign_key_check"), "");
}

// A table with what a rebuild must keep: children that cascade, a composite UNIQUE constraint,
// an outgoing key, an index, views that read it (one through the other), and a column declared
// without a type that holds integers.
const char* kRichSchema = R"(
CREATE TABLE other(id INTEGER PRIMARY KEY);
INSERT INTO other VALUES (1), (2);
CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL, code, note TEXT DEFAULT 'n',
  other_id INT REFERENCES other(id) ON DELETE SET NULL, UNIQUE (name, code));
CREATE INDEX t_note ON t(note);
CREATE TABLE log(what TEXT);
CREATE VIEW t_names AS SELECT id, name FROM "T";
CREATE VIEW t_names_upper AS SELECT upper(name) AS n FROM t_names;
CREATE TABLE child(id INTEGER PRIMARY KEY, t_id INT NOT NULL REFERENCES t(id) ON DELETE CASCADE);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
  INSERT INTO t(id, name, code, note, other_id) SELECT i, 'name' || i, i * 10, 'x', 1 + i % 2 FROM n;
INSERT INTO child(t_id) SELECT id FROM t;
INSERT INTO child(t_id) SELECT id FROM t;
)";

// Its trigger, the view's own trigger, and another table's trigger that names it.
const char* kRichTriggers = R"(
CREATE TRIGGER t_log AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('t ' || new.id); END;
CREATE TRIGGER t_names_ins INSTEAD OF INSERT ON t_names BEGIN
  INSERT INTO t(id, name) VALUES (new.id, new.name); END;
CREATE TRIGGER other_gone AFTER DELETE ON other BEGIN DELETE FROM [t] WHERE other_id = 99; END;
)";

// typeof(code) catches a change of storage that the value alone would hide. Row 3 reads
// 3|name3|30|integer|x|2; copied into a TEXT column, its 30 would look the same but report text.
const std::string kRows = "SELECT id, name, code, typeof(code), note, other_id FROM t ORDER BY id";

// Holds the round trip shared by the tests with and without triggers, so both schemas meet the
// same checks.
class SqliteRebuild : public SqliteObjectDdl {
 protected:
  // Rebuilds t of `schema` with its columns in another order, by each of the three ways, each on
  // a file of its own: `.schema` differs only in the table's CREATE text (objects as a set), and
  // rows, children and references stay.
  void reorder_keeps_everything(const std::string& schema) {
    // Moves name before id and note before code. The type TEXT is sent for code although the table
    // declares none, and the integers in it must still come back as integers.
    const Json reordered = {col("name", "TEXT", false), col("id", "INTEGER", true, nullptr, true),
                            col("note", "TEXT", true, "'n'"), col("code", "TEXT"),
                            col("other_id", "INT")};
    auto via_edit = [&] { return build(table("t", {{"op", "edit"}, {"columns", reordered}})); };
    auto via_rebuild_op = [&] {
      return build(table("t", {{"op", "rebuild"}, {"columns", reordered}}));
    };
    // The command returns one string, wrapped in an array so that stage can loop over it like the
    // other two results. The schema name it is given matches no database, and the rebuild must
    // work all the same.
    auto via_command = [&]() -> marovent::Result<Json> {
      auto r = call("build_rebuild_script", {{"connectionId", "db"},
                                             {"schema", "ignored"},
                                             {"table", "t"},
                                             {"newColumns", reordered}});
      if (!r) return r;
      return Json::array({*r});
    };
    for (auto [what, make] :
         std::vector<std::pair<std::string, std::function<marovent::Result<Json>()>>>{
             {"edit", via_edit},
             {"rebuild op", via_rebuild_op},
             {"rebuild command", via_command}}) {
      // The new path comes first, because exec creates the schema there; the connection is then
      // moved to the same file. Reusing a file would let one way's rebuild hide the faults of the
      // next.
      path = dir.path() / (what + ".db");
      exec(schema);
      connect("db", {{"db_type", "sqlite"}, {"host", path.string()}});
      // These snapshots have to be taken before the statements run, since they are the only record
      // of the original objects, rows and children.
      auto schema_before = marovent::test_support::schema_objects(path);
      auto rows_before = cli(kRows);
      auto children_before = cli("SELECT count(*), sum(t_id) FROM child");
      auto statements = make();
      ASSERT_TRUE(statements) << what << ": " << statements.error();
      // The command's one script is staged as one rebuild, as the table form does.
      auto ran = stage(*statements, true);
      ASSERT_TRUE(ran) << what << ": " << ran.error();

      // Confirms that the rebuild took place; without this, a change that did nothing would pass
      // the row and child comparisons below.
      EXPECT_EQ(cli("SELECT group_concat(name) FROM pragma_table_info('t')"),
                "name,id,note,code,other_id\n")
          << what;
      EXPECT_EQ(cli(kRows), rows_before) << what;
      EXPECT_EQ(cli("SELECT count(*), sum(t_id) FROM child"), children_before) << what;
      EXPECT_EQ(cli("PRAGMA foreign_key_check"), "") << what;
      auto schema_after = marovent::test_support::schema_objects(path);
      // Differences in both directions: gone holds what only the old schema had, added what only
      // the new one has. One entry each means that the table's own text changed and nothing else;
      // a lost index or view would make gone larger. set_difference needs both lists sorted.
      std::vector<std::string> gone, added;
      std::ranges::set_difference(schema_before, schema_after, std::back_inserter(gone));
      std::ranges::set_difference(schema_after, schema_before, std::back_inserter(added));
      ASSERT_EQ(gone.size(), 1u) << what << "\n" << fmt::format("{}", fmt::join(gone, ""));
      ASSERT_EQ(added.size(), 1u) << what << "\n" << fmt::format("{}", fmt::join(added, ""));
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(gone[0].rfind("CREATE TABLE t(", 0), 0u) << gone[0];
      // The sqlite3 shell prints IF NOT EXISTS for a table whose stored name is quoted, as it is
      // after a RENAME TO.
      EXPECT_EQ(added[0].rfind("CREATE TABLE IF NOT EXISTS \"t\" (\"name\" TEXT NOT NULL", 0), 0u)
          << added[0];
    }
    // The UNIQUE constraint and the children's cascade hold.
    EXPECT_NE(
        cli("INSERT INTO t(name, code) VALUES ('name1', 10)").find("UNIQUE constraint failed"),
        std::string::npos);
    // SQLite enforces foreign keys per connection, so this call has to switch them on for the
    // cascade to run. It works on the last file of the loop, where row 1 of t began with two
    // children, one from each INSERT.
    exec("PRAGMA foreign_keys=ON; DELETE FROM t WHERE id = 1");
    EXPECT_EQ(cli("SELECT count(*) FROM child WHERE t_id = 1"), "0\n");
    // Asked through the app's own connection, which must be enforcing foreign keys once the
    // rebuild is over.
    EXPECT_EQ(single("PRAGMA foreign_keys")["rows"], Json::parse("[[1]]"));
  }
};

// The schema without triggers, so a failure here points at the views, keys, index or rows.
TEST_F(SqliteRebuild, ReorderKeepsWhatRefersToTheTable) {
  reorder_keeps_everything(kRichSchema);
}

// After the shared round trip, path still names the last rebuilt file, and the triggers are fired
// there to show that they work and not merely that their text is kept.
TEST_F(SqliteRebuild, ReorderKeepsTriggers) {
  reorder_keeps_everything(std::string(kRichSchema) + kRichTriggers);
  // The view's trigger writes through to the table, whose own trigger logs.
  exec("INSERT INTO t_names VALUES (100, 'new')");
  // The triggers were created after the 50 rows went in, so a single line here also shows that
  // copying the rows in the rebuild logged nothing.
  EXPECT_EQ(cli("SELECT what FROM log"), "t 100\n");
  // Gives row 101 the other_id 99 that the trigger other_gone looks for. No such row exists in
  // other; foreign keys are not switched on in this call.
  exec(
      "INSERT INTO t(id, name, other_id) VALUES (101, 'gone', 2); UPDATE t SET other_id = 99 WHERE "
      "id = 101");
  // The deleted row has id 1, not 99, so row 101 can disappear only through the trigger on other.
  exec("DELETE FROM other WHERE id = 1");
  EXPECT_EQ(cli("SELECT count(*) FROM t WHERE id = 101"), "0\n");
}

// Covers two moments of failure: a request turned down while its statements are built, and a batch
// that is built but fails while it runs.
TEST_F(SqliteRebuild, RefusedOrFailingRebuildsChangeNothing) {
  exec(kRichSchema);
  exec("CREATE TABLE checked(a INT CHECK (a > 0), b); INSERT INTO checked VALUES (1, 2)");
  auto dump_before = cli(".dump");
  // Refused while building.
  EXPECT_EQ(rebuild_error({col("id", "INTEGER", true, nullptr, true), col("name", "TEXT", false),
                           col("code", "TEXT"), col("other_id", "INT")}),
            "column \"note\" is used by index \"t_note\"; drop the index first");
  EXPECT_EQ(rebuild_error({col("a", "INT"), col("b", "")}, "checked"),
            "table definition uses CHECK, which a rebuild cannot carry over");
  // Changing a's type and leaving out b cannot be done by a rename or an append, so the edit needs
  // a rebuild and meets the same refusal.
  EXPECT_EQ(build_error(table("checked", {{"op", "edit"}, {"columns", {col("a", "TEXT")}}})),
            "table definition uses CHECK, which a rebuild cannot carry over");
  // Readiness gives the same reason without being sent a column list, so a caller can learn of the
  // refusal beforehand.
  EXPECT_EQ(ok("get_table_rebuild_readiness",
               {{"connectionId", "db"}, {"schema", "main"}, {"table", "checked"}}),
            Json::parse(R"({"ok": false, "reasons": ["table definition uses CHECK, which a )"
                        R"(rebuild cannot carry over"]})"));

  // A view elsewhere that reads a table that is gone stops the RENAME: the batch fails whole.
  exec("CREATE VIEW dangling AS SELECT * FROM nowhere");
  // Taken once the dangling view exists, so the comparison below covers the failed batch alone.
  dump_before = cli(".dump");
  // The columns match the table as it stands, so building succeeds; the view is met only when
  // SQLite checks the schema during the rename.
  auto statements = build(
      table("t", {{"op", "rebuild"},
                  {"columns",
                   {col("id", "INTEGER", true, nullptr, true), col("name", "TEXT", false),
                    col("code", ""), col("note", "TEXT", true, "'n'"), col("other_id", "INT")}}}));
  ASSERT_TRUE(statements) << statements.error();
  auto ran = stage(*statements);
  ASSERT_FALSE(ran);
  EXPECT_NE(ran.error().find("dangling"), std::string::npos) << ran.error();
  // An equal dump means that the rows, the objects and the table name are as before and that no
  // temporary table stayed behind.
  EXPECT_EQ(cli(".dump"), dump_before);
  // Enforcement has to be on after a failed batch just as after a successful one.
  EXPECT_EQ(single("PRAGMA foreign_keys")["rows"], Json::parse("[[1]]"));
}

// The table form lists a table's columns as get_table_columns does, generated ones among them,
// and sends them back with its change: a column added or renamed there stays one ALTER TABLE
// statement, and a generated column is never written as a plain one.
TEST_F(SqliteObjectDdl, AnEditOfATableWithGeneratedColumnsIsOneAlterStatement) {
  // Rows sit at fixed places: id 0, a 1, v 2, s 3, b 4. With a = 5 the generated values are v = 5
  // * 2 = 10 and s = '5x', which gives 1|5|10|5x|q.
  const std::string kTable =
      "CREATE TABLE t(id INTEGER PRIMARY KEY, a INT, "
      "v INT GENERATED ALWAYS AS (a * 2) VIRTUAL, s TEXT AS (a || 'x') STORED, b TEXT)";
  // One change as a user would make it on the form, with the single statement it must produce and
  // the state of the file after that statement.
  struct Case {
    std::string what;
    std::function<void(Json& rows)> edit;  // on the form's rows
    std::string statement;
    std::string schema;  // sqlite3's .schema after the statement ran
    std::string rows;    // SELECT * FROM t after
  };
  const std::vector<Case> cases{
      {"a column added last", [](Json& rows) { rows.push_back(col("note", "TEXT", true, "'n'")); },
       R"(ALTER TABLE "main"."t" ADD COLUMN "note" TEXT DEFAULT 'n')",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a INT, v INT GENERATED ALWAYS AS (a * 2) VIRTUAL, "
       "s TEXT AS (a || 'x') STORED, b TEXT, \"note\" TEXT DEFAULT 'n');\n",
       "1|5|10|5x|q|n\n"},
      {"a plain column renamed", [](Json& rows) { rows[1]["name"] = "qty"; },
       R"(ALTER TABLE "main"."t" RENAME COLUMN "a" TO "qty")",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, \"qty\" INT, v INT GENERATED ALWAYS AS (\"qty\" * "
       "2) VIRTUAL, s TEXT AS (\"qty\" || 'x') STORED, b TEXT);\n",
       "1|5|10|5x|q\n"},
      {"a column after the generated ones renamed", [](Json& rows) { rows[4]["name"] = "label"; },
       R"(ALTER TABLE "main"."t" RENAME COLUMN "b" TO "label")",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a INT, v INT GENERATED ALWAYS AS (a * 2) VIRTUAL, "
       "s TEXT AS (a || 'x') STORED, \"label\" TEXT);\n",
       "1|5|10|5x|q\n"},
      {"a generated column renamed", [](Json& rows) { rows[2]["name"] = "doubled"; },
       R"(ALTER TABLE "main"."t" RENAME COLUMN "v" TO "doubled")",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a INT, \"doubled\" INT GENERATED ALWAYS AS (a * 2) "
       "VIRTUAL, s TEXT AS (a || 'x') STORED, b TEXT);\n",
       "1|5|10|5x|q\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // c is a reference into the vector, so its distance from data() is the case's index, giving
    // files 0.db to 3.db. Taken by value, it would have no place in the vector.
    path = dir.path() / (std::to_string(&c - cases.data()) + ".db");
    exec(kTable + "; INSERT INTO t(id, a, b) VALUES (1, 5, 'q')");
    connect("db", {{"db_type", "sqlite"}, {"host", path.string()}});
    // The form's rows, as it makes them from the listed columns.
    Json rows = Json::array();
    // Maps the listing's keys to the form's, such as data_type to type. Nothing in the resulting
    // row marks a generated column, so the command has to learn that from the database.
    for (const auto& column :
         ok("get_table_columns", {{"connectionId", "db"}, {"schema", "main"}, {"table", "t"}}))
      rows.push_back(col(column["name"].get<std::string>(), column["data_type"].get<std::string>(),
                         column["is_nullable"].get<bool>(), column["default_value"],
                         column["is_pk"].get<bool>()));
    // Five means that both generated columns were listed. It is an ASSERT because the edits index
    // up to rows[4].
    ASSERT_EQ(rows.size(), 5u);
    c.edit(rows);
    auto statements = build(table("t", {{"op", "edit"}, {"columns", rows}}));
    ASSERT_TRUE(statements) << statements.error();
    // The exact list rules out a rebuild and any statement beside the ALTER TABLE.
    EXPECT_EQ(*statements, Json::array({c.statement}));
    ASSERT_TRUE(stage(*statements));
    EXPECT_EQ(cli(".schema t"), c.schema);
    EXPECT_EQ(cli("SELECT * FROM t"), c.rows);
  }
}

// Refusals and readiness around AUTOINCREMENT, then the order of checks in the two rebuild
// commands and the exact text of a script.
TEST_F(SqliteObjectDdl, RebuildCommandsAndReadiness) {
  exec("CREATE TABLE auto(id INTEGER PRIMARY KEY AUTOINCREMENT, v); CREATE TABLE plain(a, b)");
  const std::string refusal =
      "rebuild is not supported for AUTOINCREMENT tables in v0.7.8 (rowid counter would be lost)";
  // Only the order changes here, and that alone needs a rebuild, which AUTOINCREMENT rules out.
  EXPECT_EQ(rebuild_error({col("v", ""), col("id", "INTEGER", true, nullptr, true)}, "auto"),
            refusal);
  EXPECT_EQ(build_error(table("auto", {{"op", "rebuild"},
                                       {"columns", {col("id", "INTEGER", true, nullptr, true)}}})),
            refusal);
  // The schema name passed is not a real one, and the answers still depend on the table.
  auto readiness = [&](const std::string& t) {
    return ok("get_table_rebuild_readiness",
              {{"connectionId", "db"}, {"schema", "whatever"}, {"table", t}});
  };
  EXPECT_EQ(readiness("auto"), Json::parse(R"({"ok": false, "reasons": [")" + refusal + R"("]})"));
  EXPECT_EQ(readiness("plain"), Json::parse(R"({"ok": true, "reasons": []})"));
  // A table that does not exist gives no reason against a rebuild, so readiness says ok; it is no
  // proof that the table is there.
  EXPECT_EQ(readiness("missing"), Json::parse(R"({"ok": true, "reasons": []})"));
  // A rename and an append stay allowed on an AUTOINCREMENT table.
  auto renamed = build(table(
      "auto",
      {{"op", "edit"}, {"columns", {col("id", "INTEGER", true, nullptr, true), col("w", "")}}}));
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->size(), 1u);
  // The column list must be an array; a bare string is turned down before any table is rebuilt.
  EXPECT_EQ(rebuild_error(Json("x")), "invalid type: string \"x\", expected a sequence");
  EXPECT_EQ(rebuild_error({{{"name", "a"}}}, "plain"), "missing field `type`");
  // The first call also has a malformed newColumns, so its result shows that the connection is
  // looked up before the columns are read.
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"build_rebuild_script",
            {{"connectionId", "gone"}, {"schema", "s"}, {"table", "t"}, {"newColumns", "x"}}},
           {"get_table_rebuild_readiness",
            {{"connectionId", "gone"}, {"schema", "s"}, {"table", "t"}}}})
    EXPECT_EQ(error(name, args), "Connection not found") << name;
  // The script is one text, its statements joined by a semicolon and a line break.
  auto script = ok("build_rebuild_script", {{"connectionId", "db"},
                                            {"schema", "main"},
                                            {"table", "plain"},
                                            {"newColumns", {col("b", "TEXT"), col("a", "TEXT")}}});
  // The copy is filled before the old table is dropped, and the drop frees the name for the final
  // rename. TEXT was sent for both columns, but plain declares no types, so the new table has none
  // either.
  EXPECT_EQ(script,
            "CREATE TABLE \"main\".\"_mv_plain_tmp\" (\"b\", \"a\");\n"
            "INSERT INTO \"main\".\"_mv_plain_tmp\" (\"b\", \"a\") SELECT \"b\", \"a\" FROM "
            "\"main\".\"plain\";\nDROP TABLE \"main\".\"plain\";\n"
            "ALTER TABLE \"main\".\"_mv_plain_tmp\" RENAME TO \"plain\"");
}

}  // namespace
