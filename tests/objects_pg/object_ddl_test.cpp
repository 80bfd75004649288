/*
 * Compares the text that get_object_ddl returns for views, indexes, triggers, functions, sequences
 * and other kinds with exact expected strings. Calls go through ddl(), which assembles the
 * arguments for the "pg" connection and hands back either a JSON string or an error. One table of
 * fixture objects, kCases, is run twice: with the kind in both letter cases, and again after the
 * editor session's search path has been changed. Tests that need objects of their own create them
 * with run() on the separate admin session, under unique names, and drop them at the end. The last
 * tests pin the error texts and the way tables are passed on to get_table_ddl.
 */
#include <gtest/gtest.h>

#include "inspection_app.hpp"
#include "util/utf8.hpp"

namespace marovent {
namespace {

class PgObjectDdl : public PgInspectionTest {
 protected:
  // The kind is passed on exactly as spelled, so each test controls the letter case the command
  // sees. The result is returned unopened because some tests expect an error.
  Result<Json> ddl(const std::string& kind, const std::string& name,
                   const std::string& schema = "insp", Json extra = Json::object()) {
    // The fixed keys are written over extra, so extra can add "table" or "argumentTypes" but
    // cannot replace schema, kind or name. It is a by-value copy, which leaves a case's own Json
    // unchanged.
    extra.update({{"schema", schema}, {"objectType", kind}, {"name", name}});
    return call("get_object_ddl", args(extra));
  }
};

// The fields run kind, schema, name, while ddl() takes kind, name, schema; a call that follows the
// field order would swap the last two without a compile error. Expected texts are compared whole,
// so line breaks and a final semicolon count: the view texts end in one, the index and trigger
// texts do not.
struct DdlCase {
  const char* kind;
  const char* schema;
  const char* name;
  const char* expected;
};

// clang-format off
const DdlCase kCases[] = {
    {"view", "insp", "order_codes",
     "CREATE OR REPLACE VIEW \"insp\".\"order_codes\" AS\n SELECT orders.id,\n    orders.code\n   FROM insp.orders;"},
    {"materialized view", "insp", "order_count",
     "CREATE MATERIALIZED VIEW \"insp\".\"order_count\" AS\n SELECT count(*) AS n\n   FROM insp.orders;"},
    {"index", "insp", "lines_order_idx",
     "CREATE INDEX lines_order_idx ON insp.lines USING btree (order_id)"},
    // Without a table, the trigger of the name that was made first.
    {"trigger", "insp", "audit",
     "CREATE TRIGGER audit BEFORE INSERT ON insp.orders FOR EACH ROW EXECUTE FUNCTION insp.audit_row()"},
    // Without argument types, the overload that was made first.
    {"function", "insp", "f",
     "CREATE OR REPLACE FUNCTION insp.f(integer)\n RETURNS integer\n LANGUAGE sql\nAS $function$SELECT $1 + 1$function$\n"},
    {"procedure", "insp", "reset_orders",
     "CREATE OR REPLACE PROCEDURE insp.reset_orders()\n LANGUAGE sql\nAS $procedure$DELETE FROM insp.orders$procedure$\n"},
    {"sequence", "insp", "cycling_seq",
     "CREATE SEQUENCE \"insp\".\"cycling_seq\"\n  INCREMENT BY 5\n  MINVALUE 5\n  MAXVALUE 20\n  START WITH 5\n  CYCLE"},
    {"sequence", "insp", "Mixed Seq",
     "CREATE SEQUENCE \"insp\".\"Mixed Seq\"\n  INCREMENT BY 1\n  MINVALUE 1\n  MAXVALUE 9223372036854775807\n  START WITH 1\n  NO CYCLE"},
    {"sequence", "insp", "orders_id_seq",
     "CREATE SEQUENCE \"insp\".\"orders_id_seq\"\n  INCREMENT BY 1\n  MINVALUE 1\n  MAXVALUE 2147483647\n  START WITH 1\n  NO CYCLE"},
    {"enum", "insp", "letters", "CREATE TYPE \"insp\".\"letters\" AS ENUM ('a', 'b''s', 'c');"},
    {"enum", "insp", "nothing", "CREATE TYPE \"insp\".\"nothing\" AS ENUM ();"},
    {"extension", "insp_ext", "citext",
     "CREATE EXTENSION IF NOT EXISTS \"citext\" WITH SCHEMA \"insp_ext\" VERSION '1.6';"},
    // Constraints of every type; without a table, the one of the name that was made first.
    {"constraint", "insp", "qty_positive",
     "ALTER TABLE \"insp\".\"orders\" ADD CONSTRAINT \"qty_positive\" CHECK ((qty > 0))"},
    {"constraint", "insp", "orders_code_key",
     "ALTER TABLE \"insp\".\"orders\" ADD CONSTRAINT \"orders_code_key\" UNIQUE (code)"},
    {"constraint", "insp", "orders_pkey",
     "ALTER TABLE \"insp\".\"orders\" ADD CONSTRAINT \"orders_pkey\" PRIMARY KEY (id)"},
    {"constraint", "insp", "orders_no_overlap",
     "ALTER TABLE \"insp\".\"orders\" ADD CONSTRAINT \"orders_no_overlap\" EXCLUDE USING gist (during WITH &&)"},
    {"constraint", "insp", "lines_order_fkey",
     "ALTER TABLE \"insp\".\"lines\" ADD CONSTRAINT \"lines_order_fkey\" FOREIGN KEY (order_id) REFERENCES insp.orders(id)"},
    // Names holding a double quote.
    {"view", "q\"s", "v\"w", "CREATE OR REPLACE VIEW \"q\"\"s\".\"v\"\"w\" AS\n SELECT 1 AS one;"},
    {"sequence", "q\"s", "s\"q",
     "CREATE SEQUENCE \"q\"\"s\".\"s\"\"q\"\n  INCREMENT BY 1\n  MINVALUE 1\n  MAXVALUE 9223372036854775807\n  START WITH 1\n  NO CYCLE"},
};
// clang-format on

std::string upper(std::string text) {
  // Only the ASCII letters a to z change, whatever the locale: "materialized view" becomes
  // "MATERIALIZED VIEW" with its space kept.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

TEST_F(PgObjectDdl, EveryKindInLowerAndUpperCase) {
  for (const auto& c : kCases) {
    // Only the kind is put in upper case. Object names keep their spelling, because quoted names
    // such as "Mixed Seq" are case-sensitive in PostgreSQL. The explicit std::string gives both
    // list elements one type.
    for (const std::string& kind : {std::string(c.kind), upper(c.kind)}) {
      auto text = ddl(kind, c.name, c.schema);
      // Stops the test here on an error, since the next line reads the value.
      ASSERT_TRUE(text) << kind << " " << c.name << ": " << text.error();
      EXPECT_EQ(*text, Json(c.expected)) << kind << " " << c.name;
    }
  }
}

TEST_F(PgObjectDdl, NamesAreQualifiedWhateverTheSessionsSearchPath) {
  // Reads the setting through the editor's session, the same one that the SET statements below run
  // on; the admin session would show its own path.
  auto search_path = [&] { return editor("SHOW search_path")["rows"][0][0]; };
  // The doubled quotes are SQL quoting for the schema q"s, one of the schemas that kCases uses.
  // With these schemas on the path, PostgreSQL's catalog functions could leave names unqualified,
  // which the expected texts would reveal.
  editor("SET search_path = insp, insp_ext, \"q\"\"s\", public");
  const Json before = search_path();
  ASSERT_EQ(before, "insp, insp_ext, \"q\"\"s\", public");
  // The texts pg_dump writes: the same as with the schemas off the path.
  for (const auto& c : kCases) {
    auto text = ddl(c.kind, c.name, c.schema);
    ASSERT_TRUE(text) << c.kind << " " << c.name << ": " << text.error();
    EXPECT_EQ(*text, Json(c.expected)) << c.kind << " " << c.name;
  }
  // Reading the definitions must not leave a different path on the user's session.
  EXPECT_EQ(search_path(), before);

  // Inside the user's transaction: the block stays open, with the setting it made.
  editor("BEGIN");
  // SET LOCAL lasts only until the transaction ends. That makes it a probe: had a later command
  // committed or rolled back the block, the path would no longer read "insp".
  editor("SET LOCAL search_path = insp");
  // An error turns into a null Json here, so it fails the comparison and the remaining steps,
  // ROLLBACK included, still run.
  EXPECT_EQ(ddl("trigger", "audit", "insp", {{"table", "lines"}}).value_or(Json()),
            "CREATE TRIGGER audit AFTER DELETE ON insp.lines FOR EACH ROW EXECUTE FUNCTION "
            "insp.audit_row()");
  EXPECT_EQ(ddl("constraint", "lines_order_fkey").value_or(Json()),
            "ALTER TABLE \"insp\".\"lines\" ADD CONSTRAINT \"lines_order_fkey\" FOREIGN KEY "
            "(order_id) REFERENCES insp.orders(id)");
  // Also after a failure: the catalog function's error is undone with the savepoint.
  EXPECT_EQ(failure(ddl("function", "agg")), "ERROR: \"agg\" is an aggregate function");
  // Still the local value after two successful reads and one failed one, so the block is open and
  // not in an aborted state, in which SHOW would be refused.
  EXPECT_EQ(search_path(), "insp");
  editor("ROLLBACK");
  // The rollback discards the SET LOCAL value and brings back the one set for the session before
  // BEGIN.
  EXPECT_EQ(search_path(), before);
  editor("RESET search_path");
}

// Objects of public, which the default path of every session holds: read with that path, their
// texts would name them and what they use without a schema.
TEST_F(PgObjectDdl, NamesOnTheDefaultPathAreQualifiedToo) {
  // The schema public is shared, so the names carry the process id and a counter, as in
  // ddl_parent_4711_1. They consist of lower-case letters, digits and underscores and can stand
  // unquoted in the SQL and in the expected texts.
  const std::string parent = unique("ddl_parent"), child = unique("ddl_child"),
                    touch = unique("ddl_touch"), trigger = unique("ddl_trigger"),
                    key = unique("ddl_key"), view = unique("ddl_view");
  // Creation order matters: the parent table comes before the foreign key and the view that use
  // it, and the trigger function before its trigger. An empty string from run() means that the
  // whole script succeeded.
  ASSERT_EQ(run(fmt::format(R"(
    CREATE TABLE public.{0} (id int PRIMARY KEY);
    CREATE TABLE public.{1} (parent_id int CONSTRAINT {4} REFERENCES public.{0});
    CREATE FUNCTION public.{2}() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$;
    CREATE TRIGGER {3} BEFORE INSERT ON public.{1} FOR EACH ROW EXECUTE FUNCTION public.{2}();
    CREATE VIEW public.{5} AS SELECT id FROM public.{0};)",
                            parent, child, touch, trigger, key, view)),
            "");
  // Holds std::string where DdlCase holds pointers, because these texts are built at run time and
  // a pointer into a temporary would dangle.
  struct Case {
    std::string kind, name;
    Json extra;
    std::string expected;
  };
  const Case cases[] = {
      {"trigger",
       trigger,
       {{"table", child}},
       fmt::format("CREATE TRIGGER {} BEFORE INSERT ON public.{} FOR EACH ROW EXECUTE FUNCTION "
                   "public.{}()",
                   trigger, child, touch)},
      {"constraint",
       key,
       {{"table", child}},
       fmt::format("ALTER TABLE \"public\".\"{}\" ADD CONSTRAINT \"{}\" FOREIGN KEY (parent_id) "
                   "REFERENCES public.{}(id)",
                   child, key, parent)},
      {"view", view, Json::object(),
       fmt::format("CREATE OR REPLACE VIEW \"public\".\"{}\" AS\n SELECT {}.id\n   FROM public.{};",
                   view, parent, parent)},
  };
  // A mismatch is recorded without leaving the test, so the objects below are still dropped.
  for (const auto& c : cases)
    EXPECT_EQ(ddl(c.kind, c.name, "public", c.extra).value_or(Json()), Json(c.expected)) << c.kind;
  // The view goes first because it reads the parent table. Both tables go in one DROP, so the
  // foreign key between them does not block it, and the trigger disappears with the child table,
  // which frees the function to be dropped last.
  EXPECT_EQ(run(fmt::format("DROP VIEW public.{}; DROP TABLE public.{}, public.{}; DROP FUNCTION "
                            "public.{}()",
                            view, child, parent, touch)),
            "");
}

TEST_F(PgObjectDdl, ArgumentTypesAndTableTellRepeatedNamesApart) {
  struct Case {
    const char* kind;
    const char* name;
    Json extra;
    const char* expected;
  };
  // An empty argumentTypes list differs from a missing one: the empty list selects f(), while
  // kCases shows that leaving it out yields f(integer).
  const Case cases[] = {
      {"FUNCTION",
       "f",
       {{"argumentTypes", {"text"}}},
       "CREATE OR REPLACE FUNCTION insp.f(text)\n RETURNS text\n LANGUAGE sql\nAS "
       "$function$SELECT $1 || '!'$function$\n"},
      {"function",
       "f",
       {{"argumentTypes", Json::array()}},
       "CREATE OR REPLACE FUNCTION insp.f()\n RETURNS integer\n LANGUAGE sql\nAS "
       "$function$SELECT 0$function$\n"},
      {"TRIGGER",
       "audit",
       {{"table", "lines"}},
       "CREATE TRIGGER audit AFTER DELETE ON insp.lines FOR EACH ROW EXECUTE FUNCTION "
       "insp.audit_row()"},
      {"constraint",
       "qty_positive",
       {{"table", "lines"}},
       "ALTER TABLE \"insp\".\"lines\" ADD CONSTRAINT \"qty_positive\" CHECK ((qty >= 0))"},
      // Parts for other kinds change nothing.
      {"view",
       "order_codes",
       {{"table", "lines"}, {"argumentTypes", {"x"}}},
       "CREATE OR REPLACE VIEW \"insp\".\"order_codes\" AS\n SELECT orders.id,\n    "
       "orders.code\n   FROM insp.orders;"},
  };
  for (const auto& c : cases) {
    auto text = ddl(c.kind, c.name, "insp", c.extra);
    ASSERT_TRUE(text) << c.kind << " " << c.extra << ": " << text.error();
    EXPECT_EQ(*text, Json(c.expected)) << c.kind << " " << c.extra;
  }
  // Types that match no overload give an error; there is no fallback to the overload made first.
  EXPECT_EQ(failure(ddl("function", "f", "insp", {{"argumentTypes", {"bigint"}}})),
            "query returned an unexpected number of rows");
  // Triggers named audit exist on orders and lines, but a given table limits the search to that
  // table.
  EXPECT_EQ(failure(ddl("trigger", "audit", "insp", {{"table", "order_codes"}})),
            "query returned an unexpected number of rows");
}

// The index of a partitioned table is written for the table and its partitions: run alone, the
// text makes a valid index with one attached to it on each partition (the server prints the
// parent's own part only, ON ONLY, which stays invalid).
TEST_F(PgObjectDdl, AnIndexOfAPartitionedTableCoversItsPartitions) {
  const auto schema = unique("insp_part");
  // Both the table and the index have "ON ONLY" inside their names, so a plain text replacement of
  // those words would damage the names and show up below.
  ASSERT_EQ(run(fmt::format(
                "CREATE SCHEMA {0}; CREATE TABLE {0}.\"pay ON ONLY\" (paid date) PARTITION BY "
                "RANGE (paid); CREATE TABLE {0}.pay_2024 PARTITION OF {0}.\"pay ON ONLY\" FOR "
                "VALUES FROM ('2024-01-01') TO ('2025-01-01'); CREATE INDEX \"paid ON ONLY\" ON "
                "{0}.\"pay ON ONLY\" (paid)",
                schema)),
            "");
  auto text = ddl("index", "paid ON ONLY", schema);
  ASSERT_TRUE(text) << text.error();
  // Takes the bare string, since dump() would add JSON quotes and escapes and the text could not
  // be run as SQL.
  const std::string statement = text->get<std::string>();
  EXPECT_EQ(statement, fmt::format("CREATE INDEX \"paid ON ONLY\" ON {}.\"pay ON ONLY\" USING "
                                   "btree (paid)",
                                   schema));
  // Dropping the parent index also drops the one attached to it on the partition, so whatever the
  // next query finds was made by the returned statement.
  ASSERT_EQ(run(fmt::format("DROP INDEX {}.\"paid ON ONLY\"; {}", schema, statement)), "");
  // Yields the validity flag and the number of attached child indexes: "true 1" for a valid parent
  // index and the single partition pay_2024.
  EXPECT_EQ(scalar(fmt::format("SELECT string_agg(i.indisvalid::text || ' ' || (SELECT count(*) "
                               "FROM pg_inherits WHERE inhparent = i.indexrelid), ',') FROM "
                               "pg_index i WHERE i.indexrelid = '{}.\"paid ON ONLY\"'::regclass",
                               schema)),
            "true 1");
  ASSERT_EQ(run(fmt::format("DROP SCHEMA {} CASCADE", schema)), "");
}

TEST_F(PgObjectDdl, MissingObjectsAndRefusedKinds) {
  struct Case {
    const char* kind;
    const char* name;
    const char* schema;
    const char* error;
  };
  // The unsupported-kind message shows the kind in lower case, so "ROLE" is reported as "role".
  // The literals with escaped bytes are split because E and e are hex digits and would otherwise
  // be read as part of the escape before them.
  const Case cases[] = {
      {"view", "nope", "insp", "query returned an unexpected number of rows"},
      // In another schema, or of another kind, it is not found.
      {"view", "order_codes", "insp_kinds", "query returned an unexpected number of rows"},
      {"view", "orders", "insp", "query returned an unexpected number of rows"},
      {"sequence", "mixed seq", "insp", "query returned an unexpected number of rows"},
      // A catalog function that rejects the object: the server's own words.
      {"function", "agg", "insp", "ERROR: \"agg\" is an aggregate function"},
      {"Table", "orders", "insp", "table DDL uses get_table_ddl"},
      {"tAbLe", "orders", "insp", "table DDL uses get_table_ddl"},
      {"ROLE", "x", "insp", "Unsupported object type for DDL: role"},
      {"schema", "insp", "insp", "Unsupported object type for DDL: schema"},
      // Lower-cased fully: İ becomes i and a combining dot, so this is no view.
      {"V\xC4\xB0"
       "EW",
       "order_codes", "insp",
       "Unsupported object type for DDL: vi\xCC\x87"
       "ew"},
  };
  // A call that unexpectedly succeeds becomes "replied" plus its JSON, so it fails the comparison
  // and shows what came back.
  for (const auto& c : cases) EXPECT_EQ(failure(ddl(c.kind, c.name, c.schema)), c.error) << c.kind;
}

TEST_F(PgObjectDdl, TablesGoToTheTableRoutineSpelledTableOrTABLE) {
  // The routine reads the saved connection, which "pg" has none of: its own text comes back.
  auto routine = call("get_table_ddl", args({{"schema", "insp"}, {"table", "orders"}}));
  for (const char* kind : {"table", "TABLE"}) {
    auto text = ddl(kind, "orders");
    // Compares the two outcomes instead of a fixed text, so the check holds whether the routine
    // succeeds or fails.
    ASSERT_EQ(text.has_value(), routine.has_value()) << kind;
    EXPECT_EQ(text ? text->dump() : text.error(), routine ? routine->dump() : routine.error());
  }
  // An unknown connection is reported for a table kind too, with the same words as elsewhere.
  EXPECT_EQ(failure(call("get_object_ddl", {{"connectionId", "nope"},
                                            {"schema", "insp"},
                                            {"objectType", "TABLE"},
                                            {"name", "orders"}})),
            "Connection not found");
}

}  // namespace
}  // namespace marovent
