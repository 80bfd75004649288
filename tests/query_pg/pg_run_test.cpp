#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <string>

#include "../support/eventually.hpp"
#include "pg_run_fixture.hpp"

namespace {

namespace ts = marovent::test_support;
using marovent::Json;
using marovent::testing_env::pg_open;
using marovent::testing_env::pg_scalar;
using marovent::testing_env::PgServer;

const std::string k120 = "SELECT g, g::numeric AS n FROM generate_series(1, 120) g";

Json range(int from, int to, bool text) {
  Json cells = Json::array();
  for (int i = from; i <= to; ++i) cells.push_back(text ? Json(std::to_string(i)) : Json(i));
  return cells;
}

TEST_F(PgRunTest, StatementsGiveNoticesWithTheirIndexesAndKinds) {
  auto r = multi(
      "CREATE TABLE t(a int); INSERT INTO t VALUES (1), (2), (3); UPDATE t SET a = a + 1; "
      "SELECT a FROM t ORDER BY a; VALUES (1); DO $$ BEGIN RAISE NOTICE 'quiet'; END $$");
  EXPECT_EQ(r["notices"], Json::array({notice(0, "ddl", "0", 0), notice(1, "dml", "3", 3),
                                       notice(2, "dml", "3", 3), notice(5, "ddl", "0", 0)}));
  ASSERT_EQ(r["result_sets"].size(), 2u);
  EXPECT_EQ(r["result_sets"][0]["rows"], Json::parse("[[2], [3], [4]]"));
  EXPECT_EQ(last_history()["row_count"], 3);
  EXPECT_EQ(last_history()["status"], "success");
}

TEST_F(PgRunTest, ServerNoticesStayOffStandardError) {
  ::testing::internal::CaptureStderr();
  multi("DO $$ BEGIN RAISE NOTICE 'one'; RAISE WARNING 'two'; END $$; SELECT 1");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(PgRunTest, BothPathsPageTheSameRows) {
  // A statement that writes is not wrapped in a cursor, but its rows are typed as a query's. A
  // trailing line comment no longer keeps a query from its cursor.
  multi("CREATE TABLE t(g int)");
  const std::string writes =
      "INSERT INTO t SELECT g FROM generate_series(1, 120) g RETURNING g, g::numeric AS n";
  for (bool unwrapped : {false, true}) {
    for (const std::string& q :
         unwrapped ? std::vector{writes} : std::vector{k120, k120 + " -- note"}) {
      for (const auto& page : {multi(q, {{"page", 2}, {"pageSize", 50}})["result_sets"][0],
                               single(q, {{"page", 2}, {"pageSize", 50}})}) {
        EXPECT_EQ(first_cells(page), range(51, 100, false)) << q;
        EXPECT_EQ(page["total_rows"], 120);
        EXPECT_EQ(page["page"], 2);
        EXPECT_EQ(page["page_size"], 50);
        // numeric has no binary decoder: it arrives as the server wrote it on both paths.
        EXPECT_EQ(page["rows"][0][1], Json("51")) << q;
        EXPECT_EQ(page["columns"][0]["data_type"], "Int4");
        EXPECT_EQ(page["columns"][1]["data_type"], "Numeric");
      }
    }
  }
  for (auto [page, size, rows, total] :
       {std::tuple{3, 50, 20, 120}, {9, 50, 0, 120}, {1, 0, 0, 120}, {1, 200, 120, 120}}) {
    auto r = multi(k120, {{"page", page}, {"pageSize", size}})["result_sets"][0];
    EXPECT_EQ(r["rows"].size(), static_cast<std::size_t>(rows)) << page << " " << size;
    EXPECT_EQ(r["total_rows"], total);
    EXPECT_EQ(r["page"], page);
  }
  // Pages count from 1, as on every engine.
  EXPECT_EQ(error("execute_query", run_args(k120, {{"page", 0}})),
            "page 0 with page size 50 is out of range");
}

TEST_F(PgRunTest, ColumnTypesAreNamedAsTheCatalogNamesThem) {
  auto r = multi(
      "CREATE TYPE mood AS ENUM ('ok'); SELECT ARRAY[1] AS a, 'x'::text AS t, true AS b, "
      "now() AS ts, 'ok'::mood AS m, (SELECT ev_action FROM pg_rewrite LIMIT 1) AS tree");
  const auto& columns = r["result_sets"][0]["columns"];
  EXPECT_EQ(columns[0]["data_type"], "Int4Array");
  EXPECT_EQ(columns[1]["data_type"], "Text");
  EXPECT_EQ(columns[2]["data_type"], "Bool");
  EXPECT_EQ(columns[3]["data_type"], "Timestamptz");
  std::string mood = columns[4]["data_type"];
  for (auto part : {"mood", "enum", schema.c_str(), "OID"})
    EXPECT_NE(mood.find(part), std::string::npos) << mood;
  EXPECT_EQ(columns[5]["data_type"], "PgNodeTree");
  EXPECT_EQ(r["result_sets"][0]["rows"][0][4], "ok");
}

// Query results name a document's type by its built-in name, and send the document as the
// server writes it, as psql shows it: the interface takes "Jsonb" and "Json" for documents.
TEST_F(PgRunTest, ADocumentInQueryResultsIsNamedByItsTypeAndSentAsPsqlShowsIt) {
  struct Case {
    std::string value;
    std::string data_type;
  };
  const std::vector<Case> cases{
      {R"('{"n": 12345678901234567890123, "p": 2.50}'::jsonb)", "Jsonb"},
      {R"('{ "z": 1, "a": [2.50, 1e400], "z": 3 }'::json)", "Json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto page = single("SELECT " + c.value + " AS doc");
    EXPECT_EQ(page["columns"][0]["data_type"], c.data_type);
    EXPECT_EQ(page["rows"][0][0], Json(other_client("SELECT " + c.value)));
  }
}

// Values of types without a binary decoder are read in the server's text form, as another
// client of the server reads them; null stands for SQL NULL only. Also through the cursor, and
// with a trailing comment.
TEST_F(PgRunTest, EveryTypeShowsItsValueAsTheServerWritesIt) {
  multi("CREATE TYPE mood AS ENUM ('sad', 'ok')");
  const char* values[] = {
      "1.50::numeric",
      "'12.50'::money",
      "'1 day 02:03:04'::interval",
      "'10.0.0.1/8'::inet",
      "'ok'::mood",
      "'\\x00ff89'::bytea",
      "ARRAY[1, 2, NULL]",
      "'{{a,b},{c,d}}'::text[]",
      "'0/16B3748'::pg_lsn",
      "'13:45+02'::timetz",
      "'[1,5)'::int4range",
      "'<a/>'::xml",
      "42::oid",
      "'x'::\"char\"",
      "'(1,2)'::point",
      "'08:00:2b:01:02:03'::macaddr",
      "B'101'::bit(3)",
      "'a fat cat'::tsvector",
      "'infinity'::timestamp",
      "'-infinity'::timestamptz",
      "'infinity'::date",
      "'NaN'::float8",
      "'-Infinity'::float4",
      "'NaN'::numeric",
  };
  for (const char* value : values) {
    std::string expected = other_client(std::string("SELECT (") + value + ")::text");
    for (const std::string& sql :
         {std::string("SELECT ") + value + " AS v, NULL::numeric AS n",
          std::string("SELECT ") + value + " AS v, NULL::numeric AS n -- trailing"}) {
      auto page = single(sql);
      ASSERT_EQ(page["rows"].size(), 1u) << sql;
      EXPECT_EQ(page["rows"][0][0], expected) << sql;
      EXPECT_EQ(page["rows"][0][1], nullptr) << sql;
    }
  }
  // The music store's totals, sorted by the server, are what psql shows.
  multi(
      "CREATE TABLE invoice(\"Total\" numeric(10,2)); INSERT INTO invoice VALUES (9.91), "
      "(25.86), (0.99), (NULL)");
  EXPECT_EQ(
      multi("SELECT \"Total\" FROM invoice ORDER BY 1 DESC NULLS LAST")["result_sets"][0]["rows"],
      Json::parse(R"([["25.86"], ["9.91"], ["0.99"], [null]])"));
}

// A result without rows still has the statement's columns, read from its description, on
// the cursor path and unwrapped.
TEST_F(PgRunTest, AnEmptyResultKeepsItsColumns) {
  multi("CREATE TABLE e(id int, name text)");
  for (const char* sql : {"SELECT id, name FROM e", "SELECT id, name FROM e -- none",
                          "INSERT INTO e SELECT 1, 'x' WHERE false RETURNING id, name"}) {
    auto page = single(sql);
    EXPECT_EQ(page["rows"], Json::array()) << sql;
    EXPECT_EQ(page["total_rows"], 0) << sql;
    ASSERT_EQ(page["columns"].size(), 2u) << sql;
    EXPECT_EQ(page["columns"][0]["name"], "id") << sql;
    EXPECT_EQ(page["columns"][1]["name"], "name") << sql;
  }
}

TEST_F(PgRunTest, UnwrappableStatementsFallBack) {
  auto show = multi("SHOW search_path")["result_sets"][0];
  EXPECT_EQ(show["columns"][0]["data_type"], "Text");
  EXPECT_EQ(show["total_rows"], 1);
  auto empty = multi("SELECT 1 AS one WHERE false");
  Json one = {
      {"name", "one"},        {"data_type", "Int4"}, {"is_nullable", true},      {"is_pk", false},
      {"is_fk", false},       {"fk_ref", nullptr},   {"default_value", nullptr}, {"editable", true},
      {"is_generated", false}};
  EXPECT_EQ(empty["result_sets"], Json::array({{{"columns", Json::array({one})},
                                                {"rows", Json::array()},
                                                {"total_rows", 0},
                                                {"page", 1},
                                                {"page_size", 50},
                                                {"execution_time_ms", nullptr}}}));
  auto page = single("SELECT 1 AS one WHERE false");
  EXPECT_EQ(page["rows"], Json::array());
  EXPECT_EQ(page["columns"], Json::array({one}));
  EXPECT_TRUE(page["execution_time_ms"].is_number_integer());
  // A trailing comment keeps the statement a query with its columns.
  EXPECT_EQ(multi("SELECT 1 AS one WHERE false -- c")["result_sets"][0]["columns"],
            Json::array({one}));
}

TEST_F(PgRunTest, AFailureStopsTheScriptWithItsNoticeAndHistory) {
  auto r = multi("SELECT 1; SELECT 1/0; SELECT 3");
  ASSERT_EQ(r["result_sets"].size(), 1u);
  ASSERT_EQ(r["notices"].size(), 1u);
  EXPECT_EQ(r["notices"][0]["statement_index"], 1);
  EXPECT_EQ(r["notices"][0]["kind"], "error");
  std::string text = r["notices"][0]["text"];
  EXPECT_NE(text.find("division by zero"), std::string::npos) << text;
  auto entry = last_history();
  EXPECT_EQ(entry["status"], "error");
  EXPECT_EQ(entry["error_message"], "Statement 2 failed: " + text);
  EXPECT_EQ(entry["row_count"], 1);

  std::string nul("SELECT 'a\0b'", 12);
  EXPECT_EQ(multi(nul)["notices"][0]["text"],
            "PostgreSQL does not accept the NUL character (U+0000) in names or values");
  EXPECT_NE(error("execute_query", run_args("SELECT 1/0")).find("division by zero"),
            std::string::npos);
}

TEST_F(PgRunTest, ATransactionBlockKeepsWorkingAcrossWrappedAndRefusedQueries) {
  multi("CREATE TABLE t(a int)");
  auto r = multi(
      "BEGIN; INSERT INTO t VALUES (1); SELECT count(*) FROM t; "
      "WITH x AS (INSERT INTO t VALUES (2) RETURNING a) SELECT a FROM x; COMMIT");
  EXPECT_EQ(r["notices"].size(), 3u);
  ASSERT_EQ(r["result_sets"].size(), 2u);
  EXPECT_EQ(r["result_sets"][0]["rows"], Json::parse(R"([["1"]])"));  // int8 as text digits
  EXPECT_EQ(r["result_sets"][1]["rows"], Json::parse(R"([[2]])"));    // no cursor, still typed
  EXPECT_EQ(other_client("SELECT count(*) FROM t"), "2");
}

TEST_F(PgRunTest, ASideEffectingQueryRunsOnce) {
  multi("CREATE SEQUENCE s");
  EXPECT_EQ(multi("SELECT nextval('s')")["result_sets"][0]["rows"], Json::parse(R"([["1"]])"));
  EXPECT_EQ(single("SELECT nextval('s')")["rows"], Json::parse(R"([["2"]])"));
  auto in_block = multi("BEGIN; SELECT nextval('s'); COMMIT");
  EXPECT_EQ(in_block["result_sets"][0]["rows"], Json::parse(R"([["3"]])"));
  EXPECT_EQ(other_client("SELECT last_value FROM s"), "3");
}

TEST_F(PgRunTest, ACancelledStatementEndsTheRunWithItsNotice) {
  // Nothing runs: the cancel says so, and the next run is not touched.
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}}), "No active query on this connection");
  const std::string backend =
      multi("SELECT pg_backend_pid()")["result_sets"][0]["rows"][0][0].dump();
  for (const auto& q : {"SELECT pg_sleep(30)", "SELECT pg_sleep(30) -- unwrapped",
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                        "SELECT count(*) FROM n"}) {
    // The first statement must end on its own, so the cancel waits until the session has been
    // busy longer than that one takes.
    auto r = multi_cancelled(std::string("SELECT 1; ") + q, [&] {
      return other_client("SELECT count(*) FROM pg_stat_activity WHERE pid = " + backend +
                          " AND state = 'active' AND now() - query_start > interval '300 ms'") !=
             "0";
    });
    EXPECT_EQ(r["result_sets"].size(), 1u) << q;
    EXPECT_EQ(r["notices"], Json::array({notice(1, "error", "Query cancelled", nullptr)})) << q;
    EXPECT_EQ(last_history()["error_message"], "Query cancelled") << q;
  }
  EXPECT_EQ(multi("SELECT 2")["result_sets"][0]["rows"], Json::parse("[[2]]"));
}

// A statement the server stops (a time-out, an administrator's cancel, an aborted COPY) is no
// success: it has its notice with the server's text, and the statements after it do not run.
TEST_F(PgRunTest, AServerSideInterruptionIsAFailureWithItsNotice) {
  multi("CREATE TABLE c(v int)");
  struct Case {
    std::string script;
    std::size_t index;
    std::string text;
  };
  const Case cases[] = {
      {"SET statement_timeout = 200; SELECT pg_sleep(5); SELECT 'after'", 1,
       "canceling statement due to statement timeout"},
      {"SET statement_timeout = 200; SELECT pg_sleep(5) -- c; SELECT 'after'", 1,
       "canceling statement due to statement timeout"},
      {"SET statement_timeout = 0; COPY c FROM STDIN; SELECT 'after'", 1, "COPY from stdin failed"},
  };
  for (const auto& c : cases) {
    auto r = multi(c.script);
    EXPECT_EQ(r["result_sets"], Json::array()) << c.script;
    ASSERT_EQ(r["notices"].size(), 2u) << c.script;
    const auto& stopped = r["notices"][1];
    EXPECT_EQ(stopped["statement_index"], c.index);
    EXPECT_EQ(stopped["kind"], "error");
    std::string text = stopped["text"];
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(last_history()["error_message"], "Statement 2 failed: " + text);
  }
  multi("SET statement_timeout = 0");
  // An administrator's cancel from another session.
  const std::string backend =
      multi("SELECT pg_backend_pid()")["result_sets"][0]["rows"][0][0].dump();
  auto running = std::async(std::launch::async, [&] {
    return call("execute_query_multi", run_args("SELECT pg_sleep(30); SELECT 'after'"));
  });
  ts::nudge_until_ready(
      running, [&] { other_client("SELECT pg_cancel_backend(" + backend + ")"); },
      "the script cancelled by the administrator");
  auto reply = running.get();
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_EQ((*reply)["notices"].size(), 1u);
  std::string text = (*reply)["notices"][0]["text"];
  EXPECT_NE(text.find("canceling statement due to user request"), std::string::npos) << text;
  EXPECT_EQ((*reply)["result_sets"], Json::array());
  // The single query says the server's text too.
  multi("SET statement_timeout = 200");
  std::string single_text = error("execute_query", run_args("SELECT pg_sleep(5)"));
  EXPECT_NE(single_text.find("statement timeout"), std::string::npos) << single_text;
  multi("SET statement_timeout = 0");
}

// The first batch's type names are looked up inside the statement's transaction; a cancel that
// lands on that lookup must end the run as cancelled, not fail a later command of the aborted
// transaction. The lookup is held on a lock of pg_type, in a database of its own so that nothing
// else waits for it.
TEST_F(PgRunTest, ACancelThatMeetsTheTypeLookupIsReportedAsCancelled) {
  PgServer pg;
  const std::string database = "pgrun_type_lookup";
  auto admin = pg_open(pg, pg.database);
  for (const auto& sql :
       {"DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", "CREATE DATABASE " + database})
    ASSERT_EQ(marovent::testing_env::pg_run_script(admin.get(), sql), "");
  connect("db", {{"db_type", "postgresql"},
                 {"host", pg.host},
                 {"port", pg.port},
                 {"username", pg.user},
                 {"password", pg.password},
                 {"database", database}});
  multi("CREATE TYPE mood AS ENUM ('calm')");
  // The server's own cache learns the type now, so only our lookup meets the lock; the text
  // column leaves that lookup to the run below.
  multi("SELECT 'calm'::mood::text");
  auto locker = pg_open(pg, database);
  ASSERT_EQ(marovent::testing_env::pg_run_script(
                locker.get(), "BEGIN; LOCK TABLE pg_catalog.pg_type IN ACCESS EXCLUSIVE MODE"),
            "");
  auto r = multi_cancelled("SELECT 'calm'::mood AS m", [&] {
    return other_client("SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database +
                        "' AND wait_event_type = 'Lock'") != "0";
  });
  EXPECT_EQ(r["result_sets"], Json::array());
  EXPECT_EQ(r["notices"], Json::array({notice(0, "error", "Query cancelled", nullptr)}));
  EXPECT_EQ(last_history()["error_message"], "Query cancelled");
  ASSERT_EQ(marovent::testing_env::pg_run_script(locker.get(), "ROLLBACK"), "");
  EXPECT_EQ(multi("SELECT 'calm'::mood::text AS m")["result_sets"][0]["rows"],
            Json::parse(R"([["calm"]])"));
}

// A cancel naming a run reaches it while it holds the session; a name that is not running
// answers as no handle does and leaves the session's statement alone.
TEST_F(PgRunTest, ACancelNamingARunReachesOnlyThatRun) {
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}, {"runId", "run-1"}}),
            "No active cancel handle for this connection");
  const std::string pid = backend_pid();
  auto script = std::async(std::launch::async, [&] {
    return call("execute_query", run_args("SELECT pg_sleep(30)", {{"runId", "run-1"}}));
  });
  ASSERT_TRUE(ts::eventually([&] { return backend_active(pid); })) << "the run never started";
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}, {"runId", "run-2"}}),
            "No active cancel handle for this connection");
  EXPECT_TRUE(backend_active(pid));
  EXPECT_EQ(ok("cancel_query", {{"connectionId", "db"}, {"runId", "run-1"}}), Json());
  auto reply = ts::reply_within(script, "the cancelled run");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Query cancelled");
  EXPECT_EQ(last_history()["error_message"], "Query cancelled");
}

// A connect that replaces the connection while its run goes on: the cancel reaches that run,
// with or without its name, not the new idle session.
TEST_F(PgRunTest, ACancelReachesTheRunOfAConnectionReplacedMeanwhile) {
  for (const Json& extra : {Json::object(), Json{{"runId", "run-1"}}}) {
    SCOPED_TRACE(extra.dump());
    const std::string pid = backend_pid();
    auto script = std::async(std::launch::async, [&] {
      return call("execute_query_multi", run_args("SELECT pg_sleep(30)", extra));
    });
    ASSERT_TRUE(ts::eventually([&] { return backend_active(pid); })) << "the run never started";
    reconnect();
    Json cancel{{"connectionId", "db"}};
    cancel.update(extra);
    EXPECT_EQ(ok("cancel_query", cancel), Json());
    auto reply = ts::reply_within(script, "the cancelled run");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ((*reply)["notices"], Json::array({notice(0, "error", "Query cancelled", nullptr)}));
  }
}

// The cursor's wrap ends the statement on a line of its own, so a trailing line comment keeps
// the typed result.
TEST_F(PgRunTest, ATrailingLineCommentKeepsTheTypedResult) {
  auto r = multi("SELECT 1 AS n -- note");
  EXPECT_EQ(r["result_sets"][0]["columns"][0]["data_type"], "Int4");
  EXPECT_EQ(r["result_sets"][0]["rows"], Json::parse("[[1]]"));
}

// psql reads E'\'' as one quote: the script is two statements, each run alone.
TEST_F(PgRunTest, AnEscapeStringHoldsItsQuote) {
  auto r = multi("SELECT E'\\'' AS q; SELECT 2");
  ASSERT_EQ(r["result_sets"].size(), 2u) << r.dump();
  EXPECT_EQ(r["result_sets"][0]["rows"], Json::parse(R"([["'"]])"));
  EXPECT_EQ(r["result_sets"][1]["rows"], Json::parse("[[2]]"));
}

// A statement that answers with rows is typed as a query is, whatever its first word: each
// gives the rows and column types of the SELECT beside it, also inside the user's block, where
// one the server refuses fails with its own error, as it would unwrapped.
TEST_F(PgRunTest, EveryStatementThatAnswersWithRowsIsTyped) {
  multi(
      "CREATE TABLE t (id int PRIMARY KEY, n numeric, b bool, at timestamptz, doc jsonb, "
      "tags text[]);"
      "INSERT INTO t VALUES (1, 2.50, true, '2024-01-01 00:00+02', '{\"k\": 1}', '{a,b}');"
      "CREATE PROCEDURE p(INOUT x int, INOUT y text) LANGUAGE plpgsql AS "
      "$$BEGIN x := x + 1; y := y || '!'; END$$;"
      "PREPARE q AS SELECT id, b FROM t");
  struct Case {
    std::string statement;
    std::string same_as;  // read after it
  };
  const std::vector<Case> cases{
      {"UPDATE t SET id = id + 8 RETURNING id, n, b, at, doc, tags",
       "SELECT id, n, b, at, doc, tags FROM t"},
      {"UPDATE t SET id = id - 8 RETURNING id + 8 AS id, n, b, at, doc, tags",
       "SELECT id + 8 AS id, n, b, at, doc, tags FROM t"},
      {"DELETE FROM t WHERE id = 0 RETURNING *", "SELECT * FROM t WHERE id = 0"},
      {"EXECUTE q", "SELECT id, b FROM t"},
      {"CALL p(1, 'a')", "SELECT 2 AS x, 'a!'::text AS y"},
      {"SHOW search_path", "SELECT current_setting('search_path') AS search_path"},
  };
  for (bool in_block : {false, true}) {
    if (in_block) multi("BEGIN");
    for (const auto& c : cases) {
      auto typed = multi(c.statement)["result_sets"][0];
      auto query = multi(c.same_as)["result_sets"][0];
      EXPECT_EQ(typed["rows"], query["rows"]) << c.statement;
      EXPECT_EQ(typed["columns"], query["columns"]) << c.statement;
    }
    auto refused = multi("UPDATE t SET nope = 1 RETURNING id");
    EXPECT_NE(refused["notices"][0]["text"].get<std::string>().find(
                  "column \"nope\" of relation \"t\" does not exist"),
              std::string::npos)
        << refused;
    if (in_block) multi("ROLLBACK");
  }
  EXPECT_EQ(multi("SELECT id FROM t")["result_sets"][0]["rows"], Json::parse("[[1]]"));
}

}  // namespace
