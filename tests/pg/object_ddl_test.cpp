/*
 * Turns JSON requests for database objects into DDL, runs it on a live PostgreSQL server and reads
 * the system catalogs to see what came of it. The usual path is stage, which gets the statements
 * from build_object_ddl and sends them one by one to execute_change, after which q reads back a
 * single value. Steps within a test build on each other, so an object is created, altered and
 * dropped in that order. Roles and tablespaces belong to the cluster and not to the test's schema,
 * so their names are kept in the fixture for TearDown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include <fmt/format.h>

#include "../support/eventually.hpp"
#include "../support/source_tree.hpp"
#include "change_fixture.hpp"
#include "drivers/pg/live.hpp"
#include "lib/app_state.hpp"

namespace marovent {
namespace {

using namespace std::chrono_literals;

// Object requests go through build_object_ddl, and each statement it answers runs as one
// staged "ddl" change through execute_change, as the object forms stage them.
class ObjectDdl : public PgChange {
 protected:
  void TearDown() override {
    // PostgreSQL refuses to drop a role that still owns objects or holds privileges, so DROP OWNED
    // goes first. For a role the test has already dropped it fails, and the ignored result does no
    // harm since nothing is left to remove.
    for (const auto& role : roles)
      run(fmt::format("DROP OWNED BY \"{0}\"; DROP ROLE IF EXISTS \"{0}\"", role));
    PgChange::TearDown();
    // A tablespace can be dropped only once nothing is stored in it, so this waits until the base
    // teardown has run.
    for (const auto& tablespace : tablespaces)
      run(fmt::format("DROP TABLESPACE IF EXISTS \"{}\"", tablespace));
  }

  // Asks for the statements without running them, so a test can look at their text first.
  Json build(const std::string& kind, const Json& params, const std::string& id = "pg") {
    return ok("build_object_ddl", {{"connectionId", id}, {"kind", kind}, {"params", params}});
  }
  // Builds the request's statements and runs each one on connection `id`.
  Json stage(const std::string& kind, const Json& params, const std::string& id = "pg") {
    Json statements = build(kind, params, id);
    // Statements run in the order of the reply, each as a change of its own. A failure is recorded
    // with EXPECT, so the later ones still run and the caller gets the whole list back.
    for (const auto& statement : statements) {
      auto r = call("execute_change", {{"connectionId", id},
                                       {"change", script("ddl", statement.get<std::string>())}});
      EXPECT_TRUE(r) << statement.get<std::string>() << ": " << (r ? "" : r.error());
    }
    return statements;
  }
  // The envelope for objects known by schema and name alone; action carries "op" and the fields
  // that op needs.
  Json on(const std::string& name, Json action) {
    return {{"schema", schema}, {"name", name}, {"action", std::move(action)}};
  }
  std::string q(const std::string& sql) { return scalar(sql); }
  // A role of this test only: roles belong to the whole cluster.
  std::string role_name(const std::string& suffix) {
    // The name is recorded before any role exists, so TearDown also cleans up after a test that
    // stops halfway. The schema's name as prefix keeps it apart from the roles of tests in other
    // schemas.
    roles.push_back(schema + "_" + suffix);
    return roles.back();
  }

  std::vector<std::string> roles;
  // Filled only after CREATE TABLESPACE has succeeded, unlike roles, which are noted in advance.
  std::vector<std::string> tablespaces;
};

// A column as the create and alter requests describe it.
Json column_definition(const std::string& name, const std::string& type, bool nullable = true,
                       bool is_pk = false) {
  return {{"name", name}, {"type", type}, {"nullable", nullable}, {"is_pk", is_pk}};
}

// An empty folder for one tablespace, owned like the server's tablespace folder.
std::string tablespace_folder(const std::string& name) {
  // Without the variable the answer is "", which the caller turns into a failed assertion with a
  // hint.
  const char* root = std::getenv("PG_TABLESPACE_DIR");
  if (!root) return "";
  std::filesystem::path folder = std::filesystem::path(root) / name;
  // PostgreSQL wants an existing, empty directory, so whatever an earlier run left under this name
  // goes first. create_directory makes only the last level and throws if the root itself is
  // missing.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  struct stat owner {};
  // The server's own user must own the directory, or CREATE TABLESPACE fails. Copying owner and
  // group from the root avoids having to know that user, but giving a folder to another user takes
  // privileges; a refusal ends in "".
  if (stat(root, &owner) != 0 || chown(folder.c_str(), owner.st_uid, owner.st_gid) != 0) return "";
  return folder.string();
}

TEST_F(ObjectDdl, Tables) {
  std::string tablespace = "ts_" + schema;
  std::string folder = tablespace_folder(tablespace);
  ASSERT_NE(folder, "") << "PG_TABLESPACE_DIR must name a folder of the server's user";
  // Runs on its own because PostgreSQL does not allow CREATE TABLESPACE inside a transaction
  // block.
  ASSERT_EQ(run(fmt::format("CREATE TABLESPACE \"{}\" LOCATION '{}'", tablespace, folder)), "");
  tablespaces.push_back(tablespace);

  // These settings come back below as "f:true/true:c": a foreign key, deferrable, initially
  // deferred, with c for ON DELETE CASCADE.
  Json key = {{"columns", {"parent_id"}},  {"ref_schema", schema},   {"ref_table", "parent"},
              {"ref_columns", {"id"}},     {"on_delete", "CASCADE"}, {"deferrable", true},
              {"initially_deferred", true}};
  stage("table",
        on("orders", {{"op", "create"},
                      {"columns",
                       {column_definition("id", "int", false, true), column_definition("a", "int"),
                        column_definition("b", "text"), column_definition("parent_id", "int")}},
                      {"foreign_keys", {key}},
                      {"tablespace", tablespace}}));
  EXPECT_EQ(q("SELECT tablespace FROM pg_tables WHERE schemaname = current_schema() AND "
              "tablename = 'orders'"),
            tablespace);
  // Each constraint reads type:deferrable/deferred:delete action, with f sorted before p. The
  // primary key has no delete action, which the catalog stores as a blank, hence the space that
  // ends the expected string.
  EXPECT_EQ(
      q("SELECT string_agg(contype::text || ':' || condeferrable::text || '/' || "
        "condeferred::text || ':' || confdeltype::text, ',' ORDER BY contype) FROM pg_constraint "
        "WHERE conrelid = 'orders'::regclass"),
      "f:true/true:c,p:false/false: ");

  // a, b into c, a: two renames, then a's type changes.
  stage("table",
        on("orders", {{"op", "edit"},
                      {"columns",
                       {column_definition("id", "int", false, true), column_definition("c", "int"),
                        column_definition("a", "text"), column_definition("parent_id", "int")}},
                      {"old_columns",
                       {column_definition("id", "int", false, true), column_definition("a", "int"),
                        column_definition("b", "text"), column_definition("parent_id", "int")}}}));
  // The two lists pair up by place: the second column is still an integer under the name c, and
  // the third is text under the name a. The first rename must free the name a before the other
  // column can take it. Reading by ordinal_position also shows that nothing was dropped and added
  // again, as such a column would come after parent_id.
  EXPECT_EQ(q("SELECT string_agg(column_name || ' ' || data_type, ', ' ORDER BY ordinal_position) "
              "FROM information_schema.columns WHERE table_schema = current_schema() AND "
              "table_name = 'orders'"),
            "id integer, c integer, a text, parent_id integer");

  stage("table", on("orders", {{"op", "options"}, {"rls", "force"}}));
  // "force" has to set both flags, since forcing row security on the owner means nothing while it
  // is off. A boolean cast to text reads "true", whereas a bare boolean result, as in the drop
  // check below, reads "t".
  EXPECT_EQ(q("SELECT relrowsecurity::text || relforcerowsecurity::text FROM pg_class WHERE oid = "
              "'orders'::regclass"),
            "truetrue");

  stage("table", on("orders", {{"op", "drop"}}));
  EXPECT_EQ(q("SELECT to_regclass('orders') IS NULL"), "t");
}

TEST_F(ObjectDdl, ViewsAndMaterializedViews) {
  auto view = [&](bool materialized, Json action) {
    return Json{{"schema", schema},
                {"name", materialized ? "mv" : "v"},
                {"materialized", materialized},
                {"action", std::move(action)}};
  };
  stage("view", view(false, {{"op", "create"}, {"definition", "SELECT 1 AS one"}}));
  // The new definition keeps "one" in first place and appends "two"; CREATE OR REPLACE VIEW
  // accepts added columns only at the end.
  stage("view", view(false, {{"op", "replace"}, {"definition", "SELECT 1 AS one, 2 AS two"}}));
  EXPECT_EQ(q("SELECT two FROM v"), "2");

  stage("view", view(true, {{"op", "create"},
                            {"definition", "SELECT count(*) AS n FROM " + schema + ".keyed"}}));
  Json replaced = stage(
      "view", view(true, {{"op", "replace"},
                          {"definition", "SELECT count(*) * 10 AS n FROM " + schema + ".keyed"}}));
  // PostgreSQL has no CREATE OR REPLACE for materialized views, so this one request takes two
  // statements where the order matters.
  EXPECT_EQ(replaced.size(), 2u);
  // keyed starts with two rows, so count(*) * 10 is 20.
  EXPECT_EQ(q("SELECT n FROM mv"), "20");
  ASSERT_EQ(run(fmt::format("INSERT INTO {}.keyed VALUES (3, 'three', 3)", schema)), "");
  // The third row is not seen yet, because a materialized view keeps its stored result; after the
  // refresh the same query gives 3 * 10 = 30.
  EXPECT_EQ(q("SELECT n FROM mv"), "20");
  stage("view", view(true, {{"op", "refresh"}}));
  EXPECT_EQ(q("SELECT n FROM mv"), "30");
  stage("view", view(true, {{"op", "drop"}}));
  stage("view", view(false, {{"op", "drop"}}));
  EXPECT_EQ(q("SELECT count(*) FROM pg_class WHERE relname IN ('v', 'mv') AND relnamespace = "
              "current_schema()::regnamespace"),
            "0");
}

TEST_F(ObjectDdl, IndexesAndConstraints) {
  ASSERT_EQ(
      run(fmt::format("CREATE TABLE {}.docs (id int, code text, tags text[], qty int)", schema)),
      "");
  auto index = [&](const std::string& name, Json action) {
    return Json{
        {"schema", schema}, {"table", "docs"}, {"name", name}, {"action", std::move(action)}};
  };
  // An empty method is allowed and ends up as btree, as the definition read back below shows.
  stage("index",
        index("docs_code",
              {{"op", "create"}, {"unique", true}, {"method", ""}, {"columns", {"code"}}}));
  stage("index",
        index("docs_tags",
              {{"op", "create"}, {"unique", false}, {"method", "gin"}, {"columns", {"tags"}}}));
  stage("index", index("docs_big", {{"op", "create"},
                                    {"unique", false},
                                    {"method", "btree"},
                                    {"columns", {"qty", "id"}},
                                    {"predicate", " qty > 10 "}}));
  // indexdef is the server's own rendering, so the blanks around the predicate are gone and
  // parentheses have appeared. The check has to come before the primary key and unique constraints
  // are added, as each of those brings an index of its own on docs.
  EXPECT_EQ(
      q("SELECT string_agg(indexdef, ' | ' ORDER BY indexname) FROM pg_indexes WHERE "
        "schemaname = current_schema() AND tablename = 'docs'"),
      fmt::format("CREATE INDEX docs_big ON {0}.docs USING btree (qty, id) WHERE (qty > 10) | "
                  "CREATE UNIQUE INDEX docs_code ON {0}.docs USING btree (code) | "
                  "CREATE INDEX docs_tags ON {0}.docs USING gin (tags)",
                  schema));
  stage("index", index("docs_big", {{"op", "drop"}}));
  EXPECT_EQ(q("SELECT to_regclass('docs_big') IS NULL"), "t");

  auto constraint = [&](const std::string& name, Json action) {
    return Json{
        {"schema", schema}, {"table", "docs"}, {"name", name}, {"action", std::move(action)}};
  };
  stage("constraint", constraint("docs_qty", {{"op", "check"}, {"expression", "qty >= 0"}}));
  stage("constraint", constraint("docs_pk", {{"op", "primary_key"}, {"columns", {"id"}}}));
  stage("constraint", constraint("docs_code_u", {{"op", "unique"}, {"columns", {"code", "qty"}}}));
  // The name is left empty, and no check depends on the one the constraint gets: the rows sort by
  // contype first, and there is one of each type.
  stage("constraint", constraint("", {{"op", "foreign_key"},
                                      {"columns", {"id"}},
                                      {"ref_schema", schema},
                                      {"ref_table", "parent"},
                                      {"ref_columns", {"id"}},
                                      {"on_update", "RESTRICT"},
                                      {"deferrable", true}}));
  // The types sort as c, f, p, u. pg_get_constraintdef leaves out defaults, so the foreign key
  // shows no ON DELETE and no INITIALLY clause, and it writes parent without a schema because that
  // table is found through the search path.
  EXPECT_EQ(q("SELECT string_agg(contype::text || ' ' || pg_get_constraintdef(oid), ' | ' ORDER BY "
              "contype, conname) FROM pg_constraint WHERE conrelid = 'docs'::regclass"),
            "c CHECK ((qty >= 0)) | f FOREIGN KEY (id) REFERENCES parent(id) ON UPDATE RESTRICT "
            "DEFERRABLE | p PRIMARY KEY (id) | u UNIQUE (code, qty)");
  stage("constraint", constraint("docs_qty", {{"op", "drop"}}));
  EXPECT_EQ(q("SELECT count(*) FROM pg_constraint WHERE conname = 'docs_qty' AND connamespace = "
              "current_schema()::regnamespace"),
            "0");
}

TEST_F(ObjectDdl, Sequences) {
  // Sequence numbers travel as strings: the upper bound here is the largest 64-bit integer, which
  // a JSON reader that stores numbers as doubles could not hold exactly.
  stage("sequence", on("seq", {{"op", "create"},
                               {"increment", "1"},
                               {"min_value", "1"},
                               {"max_value", "9223372036854775807"},
                               {"start", "1"},
                               {"cycle", false}}));
  EXPECT_EQ(q("SELECT nextval('seq')"), "1");
  // Fields that are left out, here the minimum and the start, are simply not part of the change.
  // The new maximum of 100 must not lie below the sequence's current value, which is 1 after the
  // single nextval.
  stage("sequence",
        on("seq", {{"op", "alter"}, {"increment", "5"}, {"max_value", "100"}, {"cycle", true}}));
  EXPECT_EQ(q("SELECT increment_by || ' ' || max_value || ' ' || cycle FROM pg_sequences WHERE "
              "schemaname = current_schema() AND sequencename = 'seq'"),
            "5 100 true");
  stage("sequence", on("seq", {{"op", "restart"}, {"with", "42"}}));
  // The first value after a restart is the given one itself, so 42 and not 42 + 5.
  EXPECT_EQ(q("SELECT nextval('seq')"), "42");
  stage("sequence", on("seq", {{"op", "drop"}}));
  EXPECT_EQ(q("SELECT to_regclass('seq') IS NULL"), "t");
}

TEST_F(ObjectDdl, FunctionsAndProcedures) {
  auto routine = [&](const std::string& name, Json action) {
    return Json{
        {"schema", schema}, {"name", name}, {"is_procedure", false}, {"action", std::move(action)}};
  };
  // The body contains "$$", which would end a plain dollar-quoted string in the middle, so the
  // statement has to use a longer tag.
  Json dollars = stage("function", routine("dollars", {{"op", "create_or_replace"},
                                                       {"args", Json::array()},
                                                       {"return_type", "text"},
                                                       {"language", "sql"},
                                                       {"body", "SELECT '$$ and $'::text"},
                                                       {"volatility", "IMMUTABLE"},
                                                       {"strict", true}}));
  EXPECT_NE(dollars[0].get<std::string>().find("$body$"), std::string::npos);
  // The text comes back unchanged, which shows that the quoting neither cut nor escaped it.
  EXPECT_EQ(q("SELECT dollars()"), "$$ and $");

  // There is no return_type: the two OUT arguments define the result. Their modes are written in
  // mixed case on purpose, as the request accepts both.
  stage("function", routine("split", {{"op", "create_or_replace"},
                                      {"args",
                                       {{{"mode", "in"}, {"name", "n"}, {"type", "int"}},
                                        {{"mode", "OUT"}, {"name", "half"}, {"type", "int"}},
                                        {{"mode", "out"}, {"name", "rest"}, {"type", "int"}}}},
                                      {"language", "sql"},
                                      {"body", "SELECT n / 2, n % 2"},
                                      {"strict", false}}));
  // 7 / 2 is 3 in integer division and 7 % 2 is 1.
  EXPECT_EQ(q("SELECT half || ',' || rest FROM split(7)"), "3,1");

  // The request still says is_procedure false and names a return type, yet prokind reads "p"
  // below: the kind "procedure" decides, and a procedure has no RETURNS clause to put the type in.
  stage("procedure",
        routine("bump",
                {{"op", "create_or_replace"},
                 {"args", {{{"mode", ""}, {"name", "amount"}, {"type", "int"}}}},
                 {"return_type", "int"},
                 {"language", "plpgsql"},
                 {"body", fmt::format("BEGIN UPDATE {}.keyed SET n = n + amount; END", schema)},
                 {"strict", false}}));
  ASSERT_EQ(run(fmt::format("CALL {}.bump(10)", schema)), "");
  // The two rows of keyed start with a sum of 3, and the call adds 10 to each: 3 + 2 * 10 = 23.
  EXPECT_EQ(q("SELECT sum(n) FROM keyed"), "23");
  EXPECT_EQ(q("SELECT prokind FROM pg_proc WHERE proname = 'bump' AND pronamespace = "
              "current_schema()::regnamespace"),
            "p");

  stage("procedure", routine("bump", {{"op", "drop"}, {"arg_types", {"int"}}}));
  // One int is enough although split has three arguments, because OUT arguments are not part of
  // what identifies a function.
  stage("function", routine("split", {{"op", "drop"}, {"arg_types", {"int"}}}));
  stage("function", routine("dollars", {{"op", "drop"}, {"arg_types", Json::array()}}));
  EXPECT_EQ(q("SELECT count(*) FROM pg_proc WHERE pronamespace = current_schema()::regnamespace"),
            "0");
}

TEST_F(ObjectDdl, Triggers) {
  // The function overwrites name with the trigger's first argument, so a row tells by itself
  // whether the trigger fired.
  ASSERT_EQ(run(fmt::format("CREATE FUNCTION {0}.stamp() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "BEGIN NEW.name := TG_ARGV[0]; RETURN NEW; END $$",
                            schema)),
            "");
  auto trigger = [&](Json action) {
    return Json{{"schema", schema}, {"name", "keyed_stamp"}, {"action", std::move(action)}};
  };
  // The quote in the argument must be escaped to survive into the statement, and events and
  // orientation come in mixed case.
  stage("trigger", trigger({{"op", "create"},
                            {"table", "keyed"},
                            {"timing", "BEFORE"},
                            {"events", {"INSERT", "update"}},
                            {"orientation", "row"},
                            {"function_schema", schema},
                            {"function_name", "stamp"},
                            {"function_args", {"it's set"}},
                            {"when", nullptr}}));
  ASSERT_EQ(run(fmt::format("INSERT INTO {}.keyed VALUES (7, 'x', 0)", schema)), "");
  EXPECT_EQ(q("SELECT name FROM keyed WHERE id = 7"), "it's set");

  stage("trigger", trigger({{"op", "disable"}, {"table", "keyed"}}));
  // D stands for disabled and O for enabled in the ordinary way. The query does not filter by
  // trigger name, so it counts on keyed having no other trigger.
  EXPECT_EQ(q("SELECT tgenabled FROM pg_trigger WHERE tgrelid = 'keyed'::regclass"), "D");
  ASSERT_EQ(run(fmt::format("INSERT INTO {}.keyed VALUES (8, 'x', 0)", schema)), "");
  // The name given in the INSERT stays, so the disabled trigger really did not run.
  EXPECT_EQ(q("SELECT name FROM keyed WHERE id = 8"), "x");

  stage("trigger", trigger({{"op", "enable"}, {"table", "keyed"}}));
  EXPECT_EQ(q("SELECT tgenabled FROM pg_trigger WHERE tgrelid = 'keyed'::regclass"), "O");

  stage("trigger", trigger({{"op", "drop"}, {"table", "keyed"}}));
  EXPECT_EQ(q("SELECT count(*) FROM pg_trigger WHERE tgrelid = 'keyed'::regclass"), "0");
}

TEST_F(ObjectDdl, EnumTypes) {
  stage("enum", on("mood", {{"op", "create"}, {"labels", {"sad", "happy", "it's"}}}));
  stage("enum", on("mood", {{"op", "add_value"}, {"value", "ok"}, {"before", "happy"}}));
  stage("enum", on("mood", {{"op", "rename_value"}, {"from", "it's"}, {"to", "its"}}));
  // enumsortorder gives the order in which the labels compare: "ok" went in before "happy", and
  // the renamed label kept its place at the end.
  EXPECT_EQ(q("SELECT string_agg(enumlabel, ',' ORDER BY enumsortorder) FROM pg_enum WHERE "
              "enumtypid = 'mood'::regtype"),
            "sad,ok,happy,its");
  stage("enum", on("mood", {{"op", "rename_type"}, {"new_name", "feeling"}}));
  stage("enum", on("feeling", {{"op", "drop"}}));
  // Both names must be unknown: mood went with the rename, feeling with the drop.
  EXPECT_EQ(q("SELECT to_regtype('feeling') IS NULL AND to_regtype('mood') IS NULL"), "t");
}

TEST_F(ObjectDdl, Extensions) {
  // An extension can be installed only once per database, so a copy that is already there would
  // make the create fail. The second schema is the target of the move further down.
  ASSERT_EQ(run(fmt::format("DROP EXTENSION IF EXISTS hstore; CREATE SCHEMA {}_moved", schema)),
            "");
  auto hstore = [&](Json action) {
    return Json{{"schema", schema}, {"name", "hstore"}, {"action", std::move(action)}};
  };
  stage("extension", hstore({{"op", "create"}, {"version", nullptr}}));
  EXPECT_EQ(q("SELECT extnamespace::regnamespace::text FROM pg_extension WHERE extname = 'hstore'"),
            schema);
  stage("extension", hstore({{"op", "set_schema"}, {"new_schema", schema + "_moved"}}));
  EXPECT_EQ(q("SELECT extnamespace::regnamespace::text FROM pg_extension WHERE extname = 'hstore'"),
            schema + "_moved");
  stage("extension", hstore({{"op", "drop"}}));
  EXPECT_EQ(q("SELECT count(*) FROM pg_extension WHERE extname = 'hstore'"), "0");
  // Without CASCADE this works only on an empty schema, so the extension has to be dropped first.
  run(fmt::format("DROP SCHEMA {}_moved", schema));
}

// The attributes of a role request, all off but INHERIT.
Json role_attributes(Json overrides = Json::object()) {
  // In PostgreSQL a connection limit of -1 means no limit. The empty valid_until and password
  // stand for "not set".
  Json a = {{"login", false},      {"superuser", false},      {"createdb", false},
            {"createrole", false}, {"inherit", true},         {"replication", false},
            {"bypassrls", false},  {"connection_limit", -1},  {"valid_until", ""},
            {"password", ""},      {"members", Json::array()}};
  // Overrides may also bring keys that are not in the defaults, such as admin_members.
  for (auto& [key, value] : overrides.items()) a[key] = value;
  return a;
}

// Roles live in no schema, so that field stays empty. For grants and revokes the name is empty
// too, and the fields say who gets what.
Json role_request(const std::string& name, const std::string& op, Json fields) {
  fields["op"] = op;
  return {{"schema", ""}, {"name", name}, {"action", std::move(fields)}};
}

// Logs in as `user`; "" on success, else the server's reason.
std::string login(const std::string& user, const std::string& password,
                  const std::string& database) {
  testing_env::PgServer pg;
  // Kept in a variable because values holds only a pointer into it.
  std::string port = std::to_string(pg.port);
  // libpq reads the two arrays in step and stops at the null key, so every key needs its value at
  // the same index.
  const char* keys[] = {"host", "port", "user", "password", "dbname", "sslmode", nullptr};
  const char* values[] = {pg.host.c_str(),  port.c_str(), user.c_str(), password.c_str(),
                          database.c_str(), "disable",    nullptr};
  db::PgConnPtr conn(PQconnectdbParams(keys, values, 0));
  // The message belongs to the connection; it is copied into the returned string before conn is
  // destroyed.
  return PQstatus(conn.get()) == CONNECTION_OK ? "" : PQerrorMessage(conn.get());
}

TEST_F(ObjectDdl, RolePasswordsTravelAsVerifiers) {
  const std::string password = "it's-\xC3\xBC-secret";  // a quote and a non-ASCII letter
  std::string name = role_name("login");
  Json request =
      role_request(name, "create", role_attributes({{"login", true}, {"password", password}}));
  Json statements = build("role", request);
  ASSERT_EQ(statements.size(), 1u);
  const std::string create = statements[0];
  // A SCRAM verifier starts with the method and the iteration count, here 4096, followed by salt
  // and keys. The server stores such a string as it is instead of hashing it again.
  EXPECT_NE(create.find("PASSWORD 'SCRAM-SHA-256$4096:"), std::string::npos) << create;
  // Searching for "secret" alone also finds the password in an escaped form, where the quote
  // before it would be doubled.
  EXPECT_EQ(create.find("secret"), std::string::npos) << create;
  // The staged change holds what the reply holds, so neither carries the password.
  Json change = script("ddl", create);
  EXPECT_EQ(change.dump().find("secret"), std::string::npos);
  ASSERT_TRUE(apply(change));
  // "SCRAM-SHA-256$" is 14 characters long, so this compares the method and leaves out the random
  // salt.
  EXPECT_EQ(
      q(fmt::format("SELECT left(rolpassword, 14) FROM pg_authid WHERE rolname = '{}'", name)),
      "SCRAM-SHA-256$");
  EXPECT_EQ(login(name, password, schema_browser_db()), "");
  // The same password with a plain u is refused. This shows that the non-ASCII letter counts, and
  // that the server checks passwords at all, without which the login above would prove nothing.
  EXPECT_NE(login(name, "it's-u-secret", schema_browser_db()), "");

  // A new password in an edit goes the same way.
  Json previous = role_attributes({{"login", true}});
  // The previous state carries no password, so the edit cannot compare the two; a non-empty one in
  // the edit is what sets it.
  previous.erase("password");
  Json edit = role_attributes({{"login", true}, {"password", "n\xC3\xA9w'"}});
  edit["previous"] = previous;
  stage("role", role_request(name, "edit", edit));
  EXPECT_EQ(login(name, "n\xC3\xA9w'", schema_browser_db()), "");
}

TEST_F(ObjectDdl, AnEditTakesAwayWhatWasUnticked) {
  std::string name = role_name("super");
  stage("role", role_request(name, "create", role_attributes({{"superuser", true}})));
  EXPECT_EQ(q(fmt::format("SELECT rolsuper FROM pg_roles WHERE rolname = '{}'", name)), "t");

  Json previous = role_attributes({{"superuser", true}});
  previous.erase("password");
  Json edit = role_attributes();
  edit["previous"] = previous;
  Json statements = stage("role", role_request(name, "edit", edit));
  // Only the attribute that differs from "previous" is named, and the empty password adds no
  // clause.
  EXPECT_EQ(statements, Json::array({fmt::format("ALTER ROLE \"{}\" NOSUPERUSER", name)}));
  EXPECT_EQ(q(fmt::format("SELECT rolsuper FROM pg_roles WHERE rolname = '{}'", name)), "f");
}

TEST_F(ObjectDdl, ACreateRoleAdministratorEditsAnotherRolesLogin) {
  std::string admin_role = role_name("admin");
  std::string target = role_name("target");
  ASSERT_EQ(run(fmt::format("CREATE ROLE \"{}\" LOGIN CREATEROLE PASSWORD 'adm-pw'; "
                            "CREATE ROLE \"{}\" NOLOGIN",
                            admin_role, target)),
            "");
  // The edit is staged on this second connection, so it runs with the rights of a role that has
  // CREATEROLE but is no superuser.
  connect("adm", pg_config(schema_browser_db(), admin_role, "adm-pw"));
  Json previous = role_attributes();
  previous.erase("password");
  Json edit = role_attributes({{"login", true}});
  edit["previous"] = previous;
  Json statements = stage("role", role_request(target, "edit", edit), "adm");
  // Naming LOGIN alone is what makes this work: PostgreSQL refuses a non-superuser who mentions
  // SUPERUSER or NOSUPERUSER, even if that would change nothing.
  EXPECT_EQ(statements, Json::array({fmt::format("ALTER ROLE \"{}\" LOGIN", target)}));
  EXPECT_EQ(q(fmt::format("SELECT rolcanlogin FROM pg_roles WHERE rolname = '{}'", target)), "t");
  // Ends the administrator's connection before TearDown drops the role it is logged in as.
  ASSERT_TRUE(call("db_disconnect", {{"connectionId", "adm"}}));
}

TEST_F(ObjectDdl, RolesAndTheirMemberships) {
  std::string readers = role_name("readers");
  std::string writers = role_name("writers");
  std::string name = role_name("member");
  ASSERT_EQ(run(fmt::format("CREATE ROLE \"{}\"; CREATE ROLE \"{}\"", readers, writers)), "");
  // Lists the member's roles as name:admin_option, sorted by name, or "" if there are none. The
  // double quotes inside the regrole literal keep the name from being folded to lower case.
  auto memberships = [&] {
    return q(
        fmt::format("SELECT coalesce(string_agg(r.rolname || ':' || m.admin_option, ',' "
                    "ORDER BY r.rolname), '') FROM pg_auth_members m JOIN pg_roles r ON r.oid "
                    "= m.roleid WHERE m.member = '\"{}\"'::regrole",
                    name));
  };
  // writers appears in both lists: members grants the membership, and admin_members adds the admin
  // option to it.
  stage("role", role_request(name, "create",
                             role_attributes({{"createdb", true},
                                              {"connection_limit", 3},
                                              {"valid_until", "2031-01-01 00:00:00+00"},
                                              {"members", {readers, writers}},
                                              {"admin_members", {writers}}})));
  EXPECT_EQ(q(fmt::format("SELECT rolcreatedb || ' ' || rolconnlimit || ' ' || (rolvaliduntil = "
                          "'2031-01-01 00:00:00+00') FROM pg_roles WHERE rolname = '{}'",
                          name)),
            "true 3 true");
  EXPECT_EQ(memberships(), fmt::format("{}:false,{}:true", readers, writers));

  // The admin option moves from writers to readers; then writers is left, and the expiry cleared.
  Json previous = role_attributes({{"createdb", true},
                                   {"connection_limit", 3},
                                   {"valid_until", "2031-01-01 00:00:00+00"},
                                   {"members", {readers, writers}},
                                   {"admin_members", {writers}}});
  previous.erase("password");
  // Starting from the previous state leaves the admin option as the one difference; the empty
  // password means no change.
  Json edit = previous;
  edit["password"] = "";
  edit["admin_members"] = {readers};
  edit["previous"] = previous;
  stage("role", role_request(name, "edit", edit));
  EXPECT_EQ(memberships(), fmt::format("{}:true,{}:false", readers, writers));

  // Each edit is compared with its own "previous", so the second one needs the state that the
  // first one left: both memberships, with the admin option on readers.
  Json later = edit;
  later.erase("previous");
  later["members"] = {readers};
  later["valid_until"] = "";
  Json was = edit;
  was.erase("previous");
  was.erase("password");
  was["admin_members"] = {readers};
  later["previous"] = was;
  stage("role", role_request(name, "edit", later));
  EXPECT_EQ(memberships(), fmt::format("{}:true", readers));
  // A cleared expiry is stored as infinity and not as null.
  EXPECT_EQ(q(fmt::format("SELECT rolvaliduntil FROM pg_roles WHERE rolname = '{}'", name)),
            "infinity");

  stage("role", role_request(name, "drop", Json::object()));
  EXPECT_EQ(q(fmt::format("SELECT count(*) FROM pg_roles WHERE rolname = '{}'", name)), "0");
}

TEST_F(ObjectDdl, GrantsAndRevokesOnEachClass) {
  std::string grantee = role_name("grantee");
  // PostgreSQL lets PUBLIC execute new functions by default. Without the REVOKE the grantee could
  // call answer() from the start, and the check before the grant would fail.
  ASSERT_EQ(run(fmt::format("CREATE ROLE \"{}\"; CREATE SEQUENCE {}.counter; "
                            "CREATE FUNCTION {}.answer() RETURNS int LANGUAGE sql AS 'SELECT 42'; "
                            "REVOKE EXECUTE ON FUNCTION {}.answer() FROM PUBLIC",
                            grantee, schema, schema, schema)),
            "");
  std::string database = schema_browser_db();
  struct Case {
    std::string object_class;
    // Null for a schema or a database, which lie in no schema themselves; object_name alone then
    // names the object.
    Json object_schema;
    std::string object_name;
    std::vector<std::string> privileges;
    std::string check;  // true while the privileges are held
  };
  const Case cases[] = {
      {"table",
       schema,
       "keyed",
       {"SELECT", "insert"},
       fmt::format("has_table_privilege('{}', '{}.keyed', 'SELECT, INSERT')", grantee, schema)},
      {"sequence",
       schema,
       "counter",
       {"USAGE"},
       fmt::format("has_sequence_privilege('{}', '{}.counter', 'USAGE')", grantee, schema)},
      {"routine",
       schema,
       "answer",
       {"EXECUTE"},
       fmt::format("has_function_privilege('{}', '{}.answer()', 'EXECUTE')", grantee, schema)},
      {"schema",
       nullptr,
       schema,
       {"USAGE", "CREATE"},
       fmt::format("has_schema_privilege('{}', '{}', 'USAGE, CREATE')", grantee, schema)},
      // The database may let everyone create already: the role's own entry is what counts.
      {"database",
       nullptr,
       database,
       {"CREATE"},
       fmt::format("EXISTS (SELECT 1 FROM pg_database d, aclexplode(d.datacl) a WHERE d.datname "
                   "= '{}' AND a.grantee = '\"{}\"'::regrole AND a.privilege_type = 'CREATE')",
                   database, grantee)},
  };
  for (const auto& c : cases) {
    Json fields = {{"object_class", c.object_class},
                   {"object_schema", c.object_schema},
                   {"object_name", c.object_name},
                   {"privileges", c.privileges},
                   {"grantee", grantee},
                   {"grant_option", true}};
    // Joins two answers, the privilege and its grant option. For the table this asks
    // has_table_privilege on schema.keyed for 'SELECT WITH GRANT OPTION'. A routine needs
    // "function" in the name of the check and its argument list after its own name. The option is
    // looked up for the first privilege only.
    auto with_option =
        fmt::format("SELECT {}::text || has_{}_privilege('{}', '{}', '{} WITH GRANT OPTION')::text",
                    c.check, c.object_class == "routine" ? "function" : c.object_class, grantee,
                    c.object_class == "routine" ? schema + ".answer()"
                    : c.object_schema.is_null() ? c.object_name
                                                : schema + "." + c.object_name,
                    c.privileges[0]);
    EXPECT_EQ(q("SELECT " + c.check + "::text"), "false") << c.object_class;
    stage("role", role_request("", "grant", fields));
    EXPECT_EQ(q(with_option), "truetrue") << c.object_class;
    stage("role", role_request("", "revoke", fields));  // the option only
    EXPECT_EQ(q(with_option), "truefalse") << c.object_class;
    // With the option revoked the privilege itself is still held, so a second revoke without
    // grant_option is needed to take it away.
    fields["grant_option"] = false;
    stage("role", role_request("", "revoke", fields));
    EXPECT_EQ(q("SELECT " + c.check + "::text"), "false") << c.object_class;
  }
}

TEST_F(ObjectDdl, APreviewAnswersWhileAStatementRunsOnTheConnection) {
  auto handle = state->pools.lock()->get("pg");
  ASSERT_TRUE(handle);
  auto live = std::get<std::shared_ptr<db::PgLivePool>>(*handle);
  std::promise<void> started;
  // Declared after live and started, which the task uses by reference: if the test returns early,
  // this future is destroyed first and waits for the task while both still exist.
  auto sleeping = std::async(std::launch::async, [&] {
    auto editor = live->editor();
    // Signalled only once the editor session is held, so the preview cannot slip in ahead of it.
    started.set_value();
    db::PgResultPtr r(PQexec(editor.session().conn(), "SELECT pg_sleep(5)"));
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK;
  });
  test_support::reply_within(started.get_future(), "the statement's start");
  // A role request without a password, the heaviest preview, needs no session.
  auto preview =
      call("build_object_ddl", {{"connectionId", "pg"},
                                {"kind", "role"},
                                {"params", role_request("someone", "create", role_attributes())}});
  // A wait of zero only asks whether the task is done. It must come before anything waits for the
  // statement: still running here means that the preview came back within the five seconds of
  // sleep.
  EXPECT_EQ(sleeping.wait_for(0s), std::future_status::timeout)
      << "the preview waited for the statement";
  ASSERT_TRUE(preview) << preview.error();
  // Attributes that are off are left out of a create. The role never exists, because the statement
  // is built and not staged.
  EXPECT_EQ(*preview, Json::array({"CREATE ROLE \"someone\" INHERIT CONNECTION LIMIT -1"}));
  EXPECT_TRUE(test_support::reply_within(sleeping, "the statement"));
}

TEST_F(ObjectDdl, UnknownConnectionsAndKinds) {
  // Everything in this request is wrong, and the error names the connection: it is looked up
  // before kind and params are judged.
  EXPECT_EQ(error("build_object_ddl", {{"connectionId", "nope"}, {"kind", "nope"}, {"params", 1}}),
            "Connection not found");
  // Kinds are case-sensitive, and the kind is refused before the unusable params matter.
  EXPECT_EQ(error("build_object_ddl", {{"connectionId", "pg"}, {"kind", "Table"}, {"params", 1}}),
            "Unsupported object kind: Table");
  EXPECT_EQ(error("build_object_ddl", {{"connectionId", "pg"}, {"kind", "table"}}),
            "invalid args `params` for command `build_object_ddl`: command build_object_ddl "
            "missing required key params");
}

// The requests the interface's forms send (written by its contract test), in their order: every
// statement of every one runs. "@schema" is this test's schema, "@role:{name}" a role of its own.
TEST_F(ObjectDdl, FormRequestsReplay) {
  std::ifstream in(marovent::test_support::fixtures_dir() + "/object_forms/requests.json");
  ASSERT_TRUE(in) << "tests/fixtures/object_forms/requests.json is missing";
  std::stringstream text;
  text << in.rdbuf();
  const Json requests = Json::parse(text.str());
  // An empty list would let the loop below pass without running a statement.
  ASSERT_FALSE(requests.empty());

  const std::string role_mark = "@role:";
  // A std::function, because the lambda calls itself by name. Only whole strings are replaced: in
  // schema s, "@role:owner" becomes s_owner, while "@schema" inside a longer text stays as it is.
  std::function<void(Json&)> place = [&](Json& value) {
    if (value.is_string()) {
      auto s = value.get<std::string>();
      if (s == "@schema")
        value = schema;
      else if (s.starts_with(role_mark)) {
        std::string role = schema + "_" + s.substr(role_mark.size());
        // The same role may appear in many requests but is recorded once for TearDown.
        if (std::ranges::find(roles, role) == roles.end()) roles.push_back(role);
        value = role;
      }
    } else if (value.is_structured()) {
      // Iterating over an object yields its values, so keys are never rewritten.
      for (auto& member : value) place(member);
    }
  };
  // A copy, since requests is const and place changes the values it is given.
  for (Json request : requests) {
    place(request);
    // Adds the request's "what" to any failure inside stage, which would otherwise not tell which
    // form sent it.
    SCOPED_TRACE(request.value("what", std::string()));
    Json statements = stage(request.at("kind").get<std::string>(), request.at("params"));
    EXPECT_FALSE(statements.empty());
  }
  // These checks look at the end state of the whole sequence: items is gone again, while keyed has
  // a title and a note column and forced row security.
  EXPECT_EQ(q("SELECT count(*) FROM pg_class WHERE relnamespace = current_schema()::regnamespace "
              "AND relname = 'items'"),
            "0");
  EXPECT_EQ(q("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
              "information_schema.columns WHERE table_schema = current_schema() AND table_name = "
              "'keyed'"),
            "id,title,n,note");
  EXPECT_EQ(q("SELECT relforcerowsecurity::text FROM pg_class WHERE oid = 'keyed'::regclass"),
            "true");
}

}  // namespace
}  // namespace marovent
