/*
 * Runs the object commands against a live PostgreSQL server: maintenance, creating, renaming and
 * dropping schemas, lists of extensions and tablespaces, and name checks. Commands go through the
 * application, while a separate administrator connection or plain SQL prepares objects and looks
 * at the catalog afterwards, so a refusal is shown by its text and also by what is still there.
 * Schemas and tablespaces made here get unique names and are dropped at the end of their test.
 * Several tests depend on the order of the checks: names first, then the action, then an open
 * transaction, and last the server itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

#include "../support/change_records.hpp"
#include "db/grid/changes/change_checks.hpp"
#include "inspection_app.hpp"
#include "util/utf8.hpp"

namespace marovent {
namespace {

using namespace std::chrono_literals;

class PgObjectCommands : public PgInspectionTest {
 protected:
  // Returns the result undecided, so a test can read the reply or pass it to failure() for the
  // error text.
  Result<Json> maintain(const std::string& schema, const std::string& table,
                        const std::string& action) {
    return call("run_maintenance",
                args({{"schema", schema}, {"table", table}, {"action", action}}));
  }
  // Asks the catalog over the administrator's connection, so the answer does not depend on the
  // session under test. The name is bound as a parameter and compared exactly, with its case and
  // blanks, and needs no quoting. The count arrives as text, hence the comparison with "1".
  bool schema_exists(const std::string& name) {
    auto conn = admin.get();
    const char* values[] = {name.c_str()};
    db::PgResultPtr r(PQexecParams(conn, "SELECT count(*) FROM pg_namespace WHERE nspname = $1", 1,
                                   nullptr, values, nullptr, nullptr, 0));
    return PQntuples(r.get()) == 1 && std::string(PQgetvalue(r.get(), 0, 0)) == "1";
  }
  // The id must belong to an open PostgreSQL connection, as std::get throws for another kind of
  // pool. The shared pointer keeps the pool alive while the test holds it.
  std::shared_ptr<db::PgLivePool> pg_live(const std::string& id) {
    auto handle = state->pools.lock()->get(id);
    return std::get<std::shared_ptr<db::PgLivePool>>(*handle);
  }
};

TEST_F(PgObjectCommands, MaintenanceRunsEachActionAndTellsItsTime) {
  // The second word is what the message must say; for reindex it is the full REINDEX TABLE, not
  // just the action in capitals.
  const std::pair<const char*, const char*> actions[] = {
      {"vacuum", "VACUUM"}, {"analyze", "ANALYZE"}, {"reindex", "REINDEX TABLE"}};
  for (const auto& [action, keyword] : actions) {
    auto r = maintain("sales", "orders", action);
    ASSERT_TRUE(r) << action << ": " << r.error();
    EXPECT_EQ((*r)["message"], std::string(keyword) + " completed on sales.orders");
    EXPECT_TRUE((*r)["duration_ms"].is_number_integer());
    EXPECT_GE((*r)["duration_ms"].get<std::int64_t>(), 0);
    // The message and the time are the whole reply, so a field added later shows up here.
    EXPECT_EQ(r->size(), 2u);
  }
  // Quoted: the case and the spaces reach the server; the message names them unquoted.
  auto spaced = maintain("Sales Dept", "Big Orders", "reindex");
  ASSERT_TRUE(spaced) << spaced.error();
  EXPECT_EQ((*spaced)["message"], "REINDEX TABLE completed on Sales Dept.Big Orders");
}

TEST_F(PgObjectCommands, MaintenanceRefusals) {
  // Actions are matched exactly, without folding case or trimming blanks, and the message repeats
  // the input as it came, so the leading blank shows as a second space.
  EXPECT_EQ(failure(maintain("sales", "orders", "VACUUM")), "Unknown maintenance action: VACUUM");
  EXPECT_EQ(failure(maintain("sales", "orders", " vacuum")), "Unknown maintenance action:  vacuum");
  EXPECT_EQ(failure(maintain("sales", "or\"ders", "vacuum")),
            "Name contains forbidden character(s): \"");
  // The schema before the table, both before the action.
  EXPECT_EQ(failure(maintain("a;b", "c'd", "nope")), "Name contains forbidden character(s): ;");
  EXPECT_EQ(failure(maintain(" ", "orders", "vacuum")), "Name must not be empty");
  // A well-formed name that does not exist is left to the server, whose error is passed on.
  EXPECT_EQ(failure(maintain("sales", "nope", "vacuum")),
            "ERROR: relation \"sales.nope\" does not exist");
}

TEST_F(PgObjectCommands, MaintenanceThatSkipsItsTargetFailsWithTheServersWarning) {
  // VACUUM and ANALYZE on a view or a sequence end successfully on the server and just send a
  // warning, so the command has to turn that warning into a failure or it would report work that
  // was not done. REINDEX raises a real error for the same view. A mere notice must not count as
  // failure, which the table without indexes shows.
  struct Case {
    const char* action;
    const char* schema;
    const char* table;
    const char* outcome;  // the reply's message, or its error
  };
  const Case cases[] = {
      {"vacuum", "insp", "order_codes",
       "WARNING: skipping \"order_codes\" --- cannot vacuum non-tables or special system tables"},
      {"analyze", "insp", "order_codes",
       "WARNING: skipping \"order_codes\" --- cannot analyze non-tables or special system tables"},
      {"vacuum", "insp", "cycling_seq",
       "WARNING: skipping \"cycling_seq\" --- cannot vacuum non-tables or special system tables"},
      {"analyze", "insp", "cycling_seq",
       "WARNING: skipping \"cycling_seq\" --- cannot analyze non-tables or special system tables"},
      {"reindex", "insp", "order_codes",
       "ERROR: \"order_codes\" is not a table or materialized view"},
      // Done: a materialized view is vacuumed; a table without indexes is told so in a notice.
      {"vacuum", "insp", "order_count", "VACUUM completed on insp.order_count"},
      {"analyze", "insp", "order_count", "ANALYZE completed on insp.order_count"},
      {"reindex", "insp_kinds", "t", "REINDEX TABLE completed on insp_kinds.t"},
      {"vacuum", "sales", "orders", "VACUUM completed on sales.orders"},
  };
  for (const auto& c : cases) {
    auto r = maintain(c.schema, c.table, c.action);
    // One expected text serves both ways: the reply's message on success, the error otherwise.
    EXPECT_EQ(r ? (*r)["message"].get<std::string>() : r.error(), c.outcome)
        << c.action << " " << c.table;
  }

  // A table of another owner is skipped too.
  ASSERT_EQ(run("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'insp_maint') "
                "THEN CREATE ROLE insp_maint LOGIN PASSWORD 'maint'; END IF; END$$; GRANT USAGE "
                "ON SCHEMA sales TO insp_maint"),
            "");
  Json config = pg_config(inspection_db());
  config["username"] = "insp_maint";
  config["password"] = "maint";
  connect("other", config);
  for (const char* action : {"vacuum", "analyze"}) {
    // The call is spelled out because it has to use the second connection, the one logged in as
    // that role.
    auto r = call(
        "run_maintenance",
        {{"connectionId", "other"}, {"schema", "sales"}, {"table", "orders"}, {"action", action}});
    EXPECT_EQ(failure(r), fmt::format("WARNING: skipping \"orders\" --- only table or database "
                                      "owner can {} it",
                                      action));
  }
}

TEST_F(PgObjectCommands, NothingRunsInsideTheUsersOpenTransaction) {
  // One schema that exists and one that does not: after each round the first must still be there
  // and the second must not, whichever command was tried.
  const std::string kept = unique("kept");
  const std::string made = unique("made");
  ASSERT_EQ(run("CREATE SCHEMA \"" + kept + "\""), "");
  const std::string open = db::kUserTransactionOpen;
  // Open in the query editor, and open after a failed statement: the grid commit's answer.
  for (const char* failing : {"", "SELECT 1/0"}) {
    editor("BEGIN");
    if (*failing) {
      EXPECT_FALSE(call("execute_query", args({{"query", failing}})));
    }
    EXPECT_EQ(failure(call("create_schema", args({{"name", made}}))), open);
    EXPECT_EQ(failure(call("rename_schema", args({{"oldName", kept}, {"newName", made}}))), open);
    EXPECT_EQ(failure(call("drop_schema", args({{"name", kept}, {"cascade", true}}))), open);
    for (const char* action : {"vacuum", "analyze", "reindex"})
      EXPECT_EQ(failure(maintain("sales", "orders", action)), open) << action;
    // Input errors come first, as without a transaction.
    EXPECT_EQ(failure(maintain("sales", "orders", "VACUUM")), "Unknown maintenance action: VACUUM");
    EXPECT_EQ(failure(call("create_schema", args({{"name", "a;b"}}))),
              "Name contains forbidden character(s): ;");
    // Ends the transaction so that the next round's BEGIN starts a new one. The checks after it
    // show that the refused commands had no effect of their own.
    editor("ROLLBACK");
    EXPECT_TRUE(schema_exists(kept));
    EXPECT_FALSE(schema_exists(made));
  }
  // A change that opens a transaction leaves none behind: its session is closed, which rolls
  // the transaction back, and each runs.
  ASSERT_TRUE(
      call("execute_change", args({{"change", test_support::script_json("ddl", "BEGIN")}})));
  for (const char* action : {"vacuum", "analyze", "reindex"})
    EXPECT_TRUE(maintain("sales", "orders", action)) << action;
  // The same names that were refused above now work, so the open transaction was the only
  // obstacle. Success is a null reply.
  EXPECT_EQ(ok("create_schema", args({{"name", made}})), Json());
  EXPECT_EQ(ok("drop_schema", args({{"name", made}, {"cascade", false}})), Json());
  EXPECT_EQ(ok("drop_schema", args({{"name", kept}, {"cascade", false}})), Json());
  EXPECT_FALSE(schema_exists(kept));
}

TEST_F(PgObjectCommands, SchemasAreCreatedRenamedAndDroppedAsNamed) {
  const std::string mixed = unique("Mixed Case");
  // The blanks at both ends are part of the name; trimming them anywhere would create or drop a
  // different schema.
  const std::string spaced = " " + unique("spaced") + " ";
  for (const auto& name : {mixed, spaced}) {
    ASSERT_EQ(ok("create_schema", args({{"name", name}})), Json()) << name;
    EXPECT_TRUE(schema_exists(name)) << name;
  }
  // An unquoted name would have been folded to lower case by the server, so a schema with that
  // spelling must not exist.
  EXPECT_FALSE(schema_exists(unicode_lower(mixed)));
  // The duplicate is found by the server and not by a check beforehand, so its own text comes back
  // with the name in its original case.
  EXPECT_EQ(failure(call("create_schema", args({{"name", mixed}}))),
            "ERROR: schema \"" + mixed + "\" already exists");

  const std::string renamed = unique("Renamed");
  EXPECT_EQ(ok("rename_schema", args({{"oldName", mixed}, {"newName", renamed}})), Json());
  EXPECT_FALSE(schema_exists(mixed));
  EXPECT_TRUE(schema_exists(renamed));
  // With two bad names, the old one's.
  EXPECT_EQ(failure(call("rename_schema", args({{"oldName", "a--b"}, {"newName", "c;d"}}))),
            "Name contains forbidden character(s): --");
  EXPECT_EQ(failure(call("rename_schema", args({{"oldName", renamed}, {"newName", ""}}))),
            "Name must not be empty");

  // A schema holding objects: dropped only with cascade; the server's reason cut at 400 bytes.
  ASSERT_EQ(
      run("CREATE TABLE \"" + renamed +
          "\".a_table_with_a_long_name_to_fill_the_detail_1 (x int); CREATE TABLE \"" + renamed +
          "\".a_table_with_a_long_name_to_fill_the_detail_2 (x int); CREATE TABLE \"" + renamed +
          "\".a_table_with_a_long_name_to_fill_the_detail_3 (x int); CREATE VIEW \"" + renamed +
          "\".a_view_with_a_long_name_to_fill_the_detail AS SELECT 1 AS one"),
      "");
  std::string refused = failure(call("drop_schema", args({{"name", renamed}, {"cascade", false}})));
  EXPECT_TRUE(refused.starts_with("ERROR: cannot drop schema " + renamed +
                                  " because other objects depend on it\nDETAIL: "))
      << refused;
  // The three dots are part of the 400 bytes, so the kept text is 397 bytes long.
  EXPECT_EQ(refused.size(), 400u) << refused;
  EXPECT_TRUE(refused.ends_with("...")) << refused;
  EXPECT_TRUE(schema_exists(renamed));
  // Only a JSON boolean is a cascade flag.
  EXPECT_NE(failure(call("drop_schema", args({{"name", renamed}, {"cascade", "true"}}))), "");
  EXPECT_NE(failure(call("drop_schema", args({{"name", renamed}}))), "");
  EXPECT_TRUE(schema_exists(renamed));
  EXPECT_EQ(ok("drop_schema", args({{"name", renamed}, {"cascade", true}})), Json());
  EXPECT_FALSE(schema_exists(renamed));
  EXPECT_EQ(ok("drop_schema", args({{"name", spaced}, {"cascade", false}})), Json());
  EXPECT_FALSE(schema_exists(spaced));
  // A second drop shows that the first one worked, and that the blanks reach the server's message
  // too.
  EXPECT_EQ(failure(call("drop_schema", args({{"name", spaced}, {"cascade", false}}))),
            "ERROR: schema \"" + spaced + "\" does not exist");
}

TEST_F(PgObjectCommands, NamesLongerThanTheServerKeepsAreRefused) {
  // The server keeps 63 bytes of a name: the longer ones start with these and would act on them.
  auto fill = [](std::string stem) { return stem + std::string(63 - stem.size(), 'x'); };
  const std::string kept = fill(unique("kept"));
  const std::string table = fill(unique("table"));
  // 63 bytes plus 27 make 90, and the first 63 are the name of the schema that exists. The table's
  // long name goes over by a single byte, 64, to test the edge.
  const std::string longer = kept + std::string(27, 'y');
  const std::string longer_table = table + "y";
  // Real objects stand behind the shortened names, so a name cut by the server would hit something
  // and the command would succeed instead of failing.
  ASSERT_EQ(run(fmt::format("CREATE SCHEMA \"{0}\"; CREATE TABLE \"{0}\".t (x int); CREATE INDEX "
                            "t_x ON \"{0}\".t (x); CREATE TABLE sales.\"{1}\" (x int)",
                            kept, table)),
            "");
  const std::string limit = "Name must not be longer than 63 bytes";
  // Fits the limit and is not created in this test: a rename from the long name, a rename to a
  // long name and a create with one must all leave it absent.
  const std::string made = fill(unique("made"));
  EXPECT_EQ(failure(call("drop_schema", args({{"name", longer}, {"cascade", true}}))), limit);
  EXPECT_EQ(failure(call("rename_schema", args({{"oldName", longer}, {"newName", made}}))), limit);
  EXPECT_EQ(failure(call("rename_schema", args({{"oldName", kept}, {"newName", made + "y"}}))),
            limit);
  EXPECT_EQ(failure(call("create_schema", args({{"name", made + "y"}}))), limit);
  for (const char* action : {"vacuum", "analyze", "reindex"}) {
    EXPECT_EQ(failure(maintain("sales", longer_table, action)), limit) << action;
    EXPECT_EQ(failure(maintain(longer, "t", action)), limit) << action;
  }
  EXPECT_EQ(failure(call("get_role_privileges", args({{"role", "insp_reader" + longer}}))), limit);
  // Lookups by name would answer for the object named by the first 63 bytes.
  auto lookup = [&](const char* command, const char* kind, const std::string& schema,
                    const std::string& name) {
    return failure(call(command, args({{"schema", schema}, {"objectType", kind}, {"name", name}})));
  };
  EXPECT_EQ(lookup("get_object_ddl", "index", longer, "t_x"), limit);
  EXPECT_EQ(lookup("get_object_dependencies", "table", longer, "t"), limit);
  EXPECT_EQ(lookup("get_object_dependencies", "table", "sales", longer_table), limit);
  EXPECT_EQ(lookup("get_object_dependencies", "schema", "", longer), limit);
  // The object forms' statements too: a drop of the table named by the first 63 bytes.
  EXPECT_EQ(
      failure(call(
          "build_object_ddl",
          args({{"kind", "table"},
                {"params",
                 {{"schema", "sales"}, {"name", longer_table}, {"action", {{"op", "drop"}}}}}}))),
      limit);
  // After all the refusals the schema and both tables remain: the count of 2 is the table t inside
  // the schema plus the one in sales.
  EXPECT_TRUE(schema_exists(kept));
  EXPECT_FALSE(schema_exists(made));
  EXPECT_EQ(scalar(fmt::format("SELECT count(*) FROM pg_tables WHERE (schemaname, tablename) IN "
                               "(('{}', 't'), ('sales', '{}'))",
                               kept, table)),
            "2");

  // Bytes are counted: a two-byte character at the end of 62 takes the name past the limit.
  const std::string e_acute = "\xC3\xA9";
  // 61 plain bytes and one two-byte character give 63 bytes in 62 characters, which fits. With an
  // "a" in between it is 64 bytes but only 63 characters, so a check that counts characters would
  // let it through.
  const std::string fits = fill(unique("fits")).substr(0, 61) + e_acute;
  EXPECT_EQ(failure(call("create_schema", args({{"name", fits.substr(0, 61) + "a" + e_acute}}))),
            limit);
  EXPECT_EQ(ok("create_schema", args({{"name", fits}})), Json());
  EXPECT_TRUE(schema_exists(fits));
  EXPECT_EQ(ok("drop_schema", args({{"name", fits}, {"cascade", false}})), Json());
  // Cascade removes the table and index inside the schema. The table in sales needs its own DROP
  // because that schema belongs to the fixtures other tests use.
  EXPECT_EQ(ok("drop_schema", args({{"name", kept}, {"cascade", true}})), Json());
  EXPECT_EQ(run(fmt::format("DROP TABLE sales.\"{}\"", table)), "");
}

TEST_F(PgObjectCommands, ExtensionsTheServerOffers) {
  Json all = ok("get_available_extensions", args({}));
  std::vector<std::string> names;
  // Names are collected in the order of the reply, so the joined text below checks the sorting as
  // well as the set of names.
  for (const auto& e : all) {
    names.push_back(e["name"]);
    EXPECT_EQ(e["schema"], "") << e;
    EXPECT_TRUE(e["version"].is_string()) << e;
    // Never the empty text for a missing comment.
    EXPECT_TRUE(e["comment"].is_null() || e["comment"] != "") << e;
  }
  // The server's own list, installed ones included.
  std::string listed =
      scalar("SELECT string_agg(name, ',' ORDER BY name) FROM pg_available_extensions");
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : ",") + n;
  EXPECT_EQ(joined, listed);
  // Gives a null value for a name that is not listed, so the comparison fails with a readable
  // difference instead of reading past the end.
  auto find = [&](const char* name) {
    auto it = std::ranges::find_if(all, [&](const Json& e) { return e["name"] == name; });
    return it == all.end() ? Json() : *it;
  };
  EXPECT_EQ(find("citext"),
            (Json{{"name", "citext"},
                  {"schema", ""},
                  {"version", "1.6"},
                  {"comment", "data type for case-insensitive character strings"}}));
  // A control file naming neither a comment nor a default version.
  EXPECT_EQ(find("marovent_uncommented"), (Json{{"name", "marovent_uncommented"},
                                                {"schema", ""},
                                                {"version", ""},
                                                {"comment", nullptr}}));
}

TEST_F(PgObjectCommands, TablespacesUsersMade) {
  // The copy without TLS, on which no test makes one: only the built-in two, left out.
  connect("plain", pg_config("postgres", server.plain_port));
  EXPECT_EQ(ok("get_tablespaces", {{"connectionId", "plain"}}), Json::array());

  // Made in a folder of the server's own user; a name of upper-case PG and "_" is listed.
  const std::filesystem::path root = testing_env::require_env("PG_TABLESPACE_DIR");
  const std::string name = unique("PG_ts");
  const auto folder = root / name;
  std::filesystem::create_directory(folder);
  struct stat owner {};
  ASSERT_EQ(::stat(root.c_str(), &owner), 0);
  // PostgreSQL accepts a location only if its own system user owns the folder. The owner is taken
  // from the parent folder, and giving a folder to another user needs a privileged test process.
  ASSERT_EQ(::chown(folder.c_str(), owner.st_uid, owner.st_gid), 0);
  ASSERT_EQ(run("CREATE TABLESPACE \"" + name + "\" LOCATION '" + folder.string() + "'"), "");
  Json listed = ok("get_tablespaces", args({}));
  // In a LIKE pattern "_" stands for any character and ILIKE ignores case, so a filter for
  // built-in names written that way could hide this one. The loop below checks that names really
  // starting with "pg_" stay out.
  EXPECT_EQ(std::ranges::count(listed, Json{{"name", name}}), 1) << listed;
  for (const auto& t : listed) EXPECT_FALSE(t["name"].get<std::string>().starts_with("pg_"));
  EXPECT_EQ(run("DROP TABLESPACE \"" + name + "\""), "");
}

TEST_F(PgObjectCommands, TheEditorsBusySessionHoldsUpNoObjectCommand) {
  connect("other", pg_config(inspection_db()));
  auto busy = pg_live("pg");
  // Declared outside the block that holds the editor's session. A future from std::async waits for
  // its thread when destroyed, so if a wait below times out and the test returns early, the
  // session is released first and the blocked call can finish.
  std::future<Result<Json>> on_busy, on_other;
  {
    // Holds the editor's session of the first connection until the end of the block, as a
    // long-running query would.
    auto editor = busy->editor();
    // The async policy forces a real thread; a deferred call would report deferred instead of
    // ready and would not run during the wait.
    on_busy = std::async(std::launch::async, [&] { return call("get_roles", args({})); });
    on_other = std::async(std::launch::async, [&] {
      return call("get_roles", {{"connectionId", "other"}});
    });
    // Both are done while the editor's session is still held.
    ASSERT_EQ(on_other.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(on_other.get());
    ASSERT_EQ(on_busy.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(on_busy.get());
  }
}

TEST_F(PgObjectCommands, AFailedStatementLeavesTheConnectionUsable) {
  // The server's error must end the command and nothing more: the pool stays registered under its
  // id, and the next command on it succeeds without connecting again.
  EXPECT_NE(failure(maintain("sales", "nope", "analyze")), "");
  EXPECT_TRUE(state->pools.lock()->contains("pg"));
  EXPECT_TRUE(call("get_roles", args({})));
}

}  // namespace
}  // namespace marovent
