#include <gtest/gtest.h>

#include <unistd.h>

#include <fmt/format.h>

#include "drivers/pg/query.hpp"
#include "schema_app.hpp"

namespace marovent {
namespace {

using namespace std::string_literals;

class PgObjectLists : public PgSchemaTest {
 protected:
  Json list(const std::string& command, const Json& schema) { return ok_in(command, "pg", schema); }
};

struct ListCase {
  const char* command;
  const char* schema;
  std::vector<const char*> records;  // as JSON, in the reply's order
};

// clang-format off
const std::vector<ListCase> kCases{
    // Key order (b, a); an expression has no column, so (a + b) gives [] and (lower(name), id)
    // gives ["id"]; the joined text splits a name holding a comma; the indexes behind keys and
    // the exclusion constraint are listed.
    {"get_indexes", "objects", {
      R"j({"name":"items_a_b_key","schema":"objects","table":"items","definition":"CREATE UNIQUE INDEX items_a_b_key ON objects.items USING btree (a, b)","is_unique":true,"method":"btree","columns":["a","b"],"size_bytes":8192,"tablespace":null})j",
      R"j({"name":"items_b_a_idx","schema":"objects","table":"items","definition":"CREATE INDEX items_b_a_idx ON objects.items USING btree (b, a)","is_unique":false,"method":"btree","columns":["b","a"],"size_bytes":8192,"tablespace":null})j",
      R"j({"name":"items_comma_idx","schema":"objects","table":"items","definition":"CREATE INDEX items_comma_idx ON objects.items USING btree (\"x,y\")","is_unique":false,"method":"btree","columns":["x","y"],"size_bytes":8192,"tablespace":null})j",
      R"j({"name":"items_expr_idx","schema":"objects","table":"items","definition":"CREATE INDEX items_expr_idx ON objects.items USING btree (((a + b)))","is_unique":false,"method":"btree","columns":[],"size_bytes":8192,"tablespace":null})j",
      R"j({"name":"items_lower_name_id_idx","schema":"objects","table":"items","definition":"CREATE INDEX items_lower_name_id_idx ON objects.items USING btree (lower(name), id)","is_unique":false,"method":"btree","columns":["id"],"size_bytes":8192,"tablespace":null})j",
      R"j({"name":"items_name_key","schema":"objects","table":"items","definition":"CREATE UNIQUE INDEX items_name_key ON objects.items USING btree (name)","is_unique":true,"method":"btree","columns":["name"],"size_bytes":8192,"tablespace":null})j",
      R"j({"name":"items_no_overlap","schema":"objects","table":"items","definition":"CREATE INDEX items_no_overlap ON objects.items USING gist (during)","is_unique":false,"method":"gist","columns":["during"],"size_bytes":8192,"tablespace":null})j",
      R"j({"name":"items_pkey","schema":"objects","table":"items","definition":"CREATE UNIQUE INDEX items_pkey ON objects.items USING btree (id)","is_unique":true,"method":"btree","columns":["id"],"size_bytes":8192,"tablespace":null})j",
      R"j({"name":"orders_pkey","schema":"objects","table":"orders","definition":"CREATE UNIQUE INDEX orders_pkey ON objects.orders USING btree (id)","is_unique":true,"method":"btree","columns":["id"],"size_bytes":8192,"tablespace":null})j",
    }},
    // Check, unique and exclusion only, no primary or foreign key; NOT VALID, deferrable.
    {"get_constraints", "objects", {
      R"j({"name":"items_a_b_key","schema":"objects","table":"items","contype":"UNIQUE","definition":"UNIQUE (a, b)","deferrable":false,"validated":true,"columns":["a","b"]})j",
      R"j({"name":"items_b_small","schema":"objects","table":"items","contype":"CHECK","definition":"CHECK ((b < 100)) NOT VALID","deferrable":false,"validated":false,"columns":["b"]})j",
      R"j({"name":"items_name_key","schema":"objects","table":"items","contype":"UNIQUE","definition":"UNIQUE (name) DEFERRABLE INITIALLY DEFERRED","deferrable":true,"validated":true,"columns":["name"]})j",
      R"j({"name":"items_no_overlap","schema":"objects","table":"items","contype":"EXCLUSION","definition":"EXCLUDE USING gist (during WITH &&)","deferrable":false,"validated":true,"columns":["during"]})j",
      R"j({"name":"orders_id_check","schema":"objects","table":"orders","contype":"CHECK","definition":"CHECK ((id > 0))","deferrable":false,"validated":true,"columns":["id"]})j",
      R"j({"name":"qty_positive","schema":"objects","table":"items","contype":"CHECK","definition":"CHECK ((qty > 0))","deferrable":false,"validated":true,"columns":["qty"]})j",
    }},
    // INSERT OR UPDATE reports INSERT; disabled is "D"; schema is the function's; the foreign
    // key's internal triggers are left out.
    {"get_triggers", "objects", {
      R"j({"name":"items_audit","schema":"helpers","table_schema":"objects","table_name":"items","event_manipulation":"TRUNCATE","action_timing":"AFTER","action_orientation":"STATEMENT","action_statement":"CREATE TRIGGER items_audit AFTER TRUNCATE ON objects.items FOR EACH STATEMENT EXECUTE FUNCTION helpers.audit()","enabled":"O"})j",
      R"j({"name":"items_off","schema":"objects","table_schema":"objects","table_name":"items","event_manipulation":"DELETE","action_timing":"AFTER","action_orientation":"ROW","action_statement":"CREATE TRIGGER items_off AFTER DELETE ON objects.items FOR EACH ROW EXECUTE FUNCTION objects.touch()","enabled":"D"})j",
      R"j({"name":"items_touch","schema":"objects","table_schema":"objects","table_name":"items","event_manipulation":"INSERT","action_timing":"BEFORE","action_orientation":"ROW","action_statement":"CREATE TRIGGER items_touch BEFORE INSERT OR UPDATE ON objects.items FOR EACH ROW EXECUTE FUNCTION objects.touch()","enabled":"O"})j",
    }},
    // No aggregate; OUT arguments are in names and modes but not in types; unnamed arguments
    // give no names; only input arguments give no modes; a procedure is "p".
    {"get_functions", "objects", {
      R"j({"name":"add","schema":"objects","return_type":"integer","argument_types":["integer","integer"],"argument_names":["a","b"],"argument_modes":[],"language":"sql","source":"CREATE OR REPLACE FUNCTION objects.add(a integer, b integer)\n RETURNS integer\n LANGUAGE sql\nAS $function$SELECT a + b$function$\n","kind":"f"})j",
      R"j({"name":"reset_items","schema":"objects","return_type":"void","argument_types":[],"argument_names":[],"argument_modes":[],"language":"sql","source":"CREATE OR REPLACE PROCEDURE objects.reset_items()\n LANGUAGE sql\nAS $procedure$DELETE FROM objects.items$procedure$\n","kind":"p"})j",
      R"j({"name":"split","schema":"objects","return_type":"record","argument_types":["integer"],"argument_names":["total","half","rest"],"argument_modes":["i","o","o"],"language":"sql","source":"CREATE OR REPLACE FUNCTION objects.split(total integer, OUT half integer, OUT rest integer)\n RETURNS record\n LANGUAGE sql\nAS $function$SELECT total / 2, total % 2$function$\n","kind":"f"})j",
      R"j({"name":"touch","schema":"objects","return_type":"trigger","argument_types":[],"argument_names":[],"argument_modes":[],"language":"plpgsql","source":"CREATE OR REPLACE FUNCTION objects.touch()\n RETURNS trigger\n LANGUAGE plpgsql\nAS $function$BEGIN RETURN NEW; END$function$\n","kind":"f"})j",
      R"j({"name":"twice","schema":"objects","return_type":"integer","argument_types":["integer"],"argument_names":[],"argument_modes":[],"language":"sql","source":"CREATE OR REPLACE FUNCTION objects.twice(integer)\n RETURNS integer\n LANGUAGE sql\nAS $function$SELECT $1 * 2$function$\n","kind":"f"})j",
    }},
    // Never used gives "0"; cycling.
    {"get_sequences", "objects", {
      R"j({"name":"cycling_seq","schema":"objects","start_value":"5","min_value":"5","max_value":"20","increment":"5","current_value":"10","cycle":true})j",
      R"j({"name":"unused_seq","schema":"objects","start_value":"1","min_value":"1","max_value":"9223372036854775807","increment":"1","current_value":"0","cycle":false})j",
    }},
    // Labels in the type's own order, not alphabetical.
    {"get_enums", "objects", {
      R"j({"name":"priority","schema":"objects","labels":["urgent","low","medium","high"]})j",
    }},
    // Every schema; an extension without a description has a null comment.
    {"get_extensions", "objects", {
      R"j({"name":"citext","schema":"public","version":"1.6","comment":"data type for case-insensitive character strings"})j",
      R"j({"name":"ltree","schema":"public","version":"1.2","comment":null})j",
      R"j({"name":"plpgsql","schema":"pg_catalog","version":"1.0","comment":"PL/pgSQL procedural language"})j",
      R"j({"name":"postgres_fdw","schema":"public","version":"1.1","comment":"foreign-data wrapper for remote PostgreSQL servers"})j",
    }},
    // A mixed-case name in a schema off the search path.
    {"get_sequences", "Hidden Place", {
      R"j({"name":"MixedSeq","schema":"Hidden Place","start_value":"42","min_value":"1","max_value":"9223372036854775807","increment":"1","current_value":"42","cycle":false})j",
    }},
};
// clang-format on

// The extensions of the whole database, less those that the change tests running beside this
// one create in their own schemas ("chg_" and the test's name) and drop again.
Json fixture_records(const std::string& command, Json records) {
  if (command != "get_extensions") return records;
  Json kept = Json::array();
  for (auto& r : records)
    if (!r.value("schema", std::string()).starts_with("chg_")) kept.push_back(std::move(r));
  return kept;
}

TEST_F(PgObjectLists, RecordsOfTheFixture) {
  for (const auto& c : kCases) {
    Json expected = Json::array();
    for (const char* r : c.records) expected.push_back(Json::parse(r));
    EXPECT_EQ(fixture_records(c.command, list(c.command, c.schema)), expected)
        << c.command << " " << c.schema;
  }
}

TEST_F(PgObjectLists, SchemaDefaultsToPublicAndIsData) {
  Json indexes = list("get_indexes", nullptr);
  ASSERT_EQ(indexes.size(), 1u);
  EXPECT_EQ(indexes[0]["name"], "accounts_pkey");
  EXPECT_EQ(list("get_enums", nullptr), Json::array());
  for (const char* command : {"get_indexes", "get_constraints", "get_triggers", "get_functions",
                              "get_sequences", "get_enums"}) {
    EXPECT_EQ(list(command, "no_such_schema"), Json::array()) << command;
    EXPECT_EQ(list(command, "objects' OR ''='"), Json::array()) << command;
  }
  // get_extensions takes no schema: one given is ignored. The change tests beside this one add
  // and drop extensions in their own schemas between the two calls, so those are left out.
  EXPECT_EQ(fixture_records("get_extensions", list("get_extensions", "objects")),
            fixture_records("get_extensions", list("get_extensions", nullptr)));
}

TEST_F(PgObjectLists, ANulInTheSchemaIsRefusedNotCut) {
  EXPECT_EQ(error("get_indexes", {{"connectionId", "pg"}, {"schema", "objects\0x"s}}),
            db::kPgNulRefused);
}

// A trigger on a view fires instead of the statement: it is listed as the server's own
// information schema names its timing, so that the form opened on it re-creates it as it is.
TEST_F(PgObjectLists, AnInsteadOfTriggerIsReportedAsSuch) {
  auto admin = testing_env::pg_open(testing_env::PgServer(), schema_browser_db());
  const std::string schema = fmt::format("triggers_{}", ::getpid());
  ASSERT_EQ(
      testing_env::pg_run_script(
          admin.get(), fmt::format("DROP SCHEMA IF EXISTS {0} CASCADE; CREATE SCHEMA {0};"
                                   "CREATE TABLE {0}.t (id int);"
                                   "CREATE VIEW {0}.v AS SELECT id FROM {0}.t;"
                                   "CREATE FUNCTION {0}.f() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$$BEGIN RETURN NEW; END$$;"
                                   "CREATE TRIGGER v_insert INSTEAD OF INSERT ON {0}.v "
                                   "FOR EACH ROW EXECUTE FUNCTION {0}.f();"
                                   "CREATE TRIGGER t_after AFTER INSERT ON {0}.t "
                                   "FOR EACH ROW EXECUTE FUNCTION {0}.f();",
                                   schema)),
      "");
  Json listed = list("get_triggers", schema);
  std::string timings;
  for (const auto& t : listed)
    timings += t["name"].get<std::string>() + " " + t["action_timing"].get<std::string>() + ";";
  std::string server = testing_env::pg_scalar(
      admin.get(),
      fmt::format("SELECT string_agg(DISTINCT trigger_name || ' ' || action_timing, ';' "
                  "ORDER BY trigger_name || ' ' || action_timing) || ';' "
                  "FROM information_schema.triggers WHERE trigger_schema = '{}'",
                  schema)
          .c_str());
  EXPECT_EQ(timings, "t_after AFTER;v_insert INSTEAD OF;");
  EXPECT_EQ(timings, server);
  testing_env::pg_run_script(admin.get(), fmt::format("DROP SCHEMA {} CASCADE", schema));
}

}  // namespace
}  // namespace marovent
