#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "../support/eventually.hpp"
#include "../support/query_run_app.hpp"
#include "db/live/run/sqlite_runner.hpp"
#include "drivers/sqlite/connection.hpp"

namespace {

using marovent::Json;

class SqliteRunTest : public QueryRunTest {
 protected:
  void SetUp() override {
    connect("db", {{"db_type", "sqlite"}, {"host", (dir.path() / "run.db").string()}});
  }
};

const std::string k120 =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
    "SELECT i FROM n";

Json range(int from, int to) {
  Json cells = Json::array();
  for (int i = from; i <= to; ++i) cells.push_back(i);
  return cells;
}

TEST_F(SqliteRunTest, StatementsGiveNoticesAndPagesInOrder) {
  auto r = multi(
      "CREATE TABLE t(a INTEGER, b BLOB); INSERT INTO t VALUES (1, randomblob(16)), (2, NULL); "
      "CREATE TABLE u(x); SELECT a, b FROM t ORDER BY a; SELECT a FROM t WHERE a > 5; "
      "INSERT INTO t VALUES (3, NULL) RETURNING a");
  EXPECT_EQ(r["notices"], Json::array({notice(0, "ddl", "OK — 0 rows affected", 0),
                                       notice(1, "dml", "OK — 2 rows affected", 2),
                                       // The counter still holds the INSERT's 2; nothing changed.
                                       notice(2, "ddl", "OK — 0 rows affected", 0)}));
  ASSERT_EQ(r["result_sets"].size(), 3u);
  const auto& rows = r["result_sets"][0];
  EXPECT_EQ(rows["rows"], Json::parse(R"([[1, "[16B blob]"], [2, null]])"));
  EXPECT_EQ(rows["columns"][0]["data_type"], "TEXT");
  EXPECT_EQ(rows["execution_time_ms"], nullptr);
  // An empty SELECT is still a result set with its columns.
  EXPECT_EQ(r["result_sets"][1]["rows"], Json::array());
  EXPECT_EQ(r["result_sets"][1]["columns"][0]["name"], "a");
  EXPECT_EQ(r["result_sets"][2]["rows"], Json::parse("[[3]]"));
  EXPECT_EQ(single("SELECT COUNT(*) FROM t")["rows"], Json::parse("[[3]]"));  // ran once
  EXPECT_TRUE(r["execution_time_ms"].is_number_integer());
}

TEST_F(SqliteRunTest, RowsOfTheWindowAreKeptAndTheRestCounted) {
  for (const auto& page : {multi(k120, {{"page", 2}, {"pageSize", 50}})["result_sets"][0],
                           single(k120, {{"page", 2}, {"pageSize", 50}})}) {
    EXPECT_EQ(first_cells(page), range(51, 100));
    EXPECT_EQ(page["total_rows"], 120);
    EXPECT_EQ(page["page"], 2);
    EXPECT_EQ(page["page_size"], 50);
  }
  auto none = multi(k120, {{"page", 1}, {"pageSize", 0}})["result_sets"][0];
  EXPECT_EQ(none["rows"], Json::array());
  EXPECT_EQ(none["total_rows"], 120);
  // Pages count from 1, as on every engine.
  for (int page : {0, -1})
    EXPECT_EQ(error("execute_query_multi", run_args(k120, {{"page", page}})),
              "page " + std::to_string(page) + " with page size 50 is out of range");
  single("CREATE TABLE p(a, b, c)");
  EXPECT_EQ(single("PRAGMA table_info(p)", {{"pageSize", 2}})["total_rows"], 3);
  EXPECT_TRUE(single("SELECT 1", {{"pageSize", 1}})["execution_time_ms"].is_number_integer());
}

TEST_F(SqliteRunTest, TriggerRowsAreNotCountedAsTheStatementsOwn) {
  multi(
      "CREATE TABLE t(a); CREATE TABLE log(a); "
      "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.a); END");
  EXPECT_EQ(multi("INSERT INTO t VALUES (1), (2)")["notices"][0]["affected"], 2);
}

TEST_F(SqliteRunTest, RefusalsStopTheScriptWithAnErrorNotice) {
  struct Case {
    std::string script;
    std::string text;
  };
  for (const auto& c : {
           Case{"SELECT 1; SELECT ?; SELECT 3", "wrong number of parameters: 0 given, 1 needed"},
           Case{std::string("SELECT 1; SELECT 'a\0b'; SELECT 3", 32),
                "SQLite does not accept the NUL character (U+0000) in statement text"},
           Case{"SELECT 1; SELECT * FROM missing; SELECT 3", "no such table: missing"},
       }) {
    auto r = multi(c.script);
    EXPECT_EQ(r["result_sets"].size(), 1u) << c.script;
    EXPECT_EQ(r["notices"], Json::array({notice(1, "error", c.text, nullptr)}));
    auto entry = last_history();
    EXPECT_EQ(entry["status"], "error");
    EXPECT_EQ(entry["error_message"], "Statement 2 failed: " + c.text);
    EXPECT_EQ(entry["query_text"], c.script);
    EXPECT_EQ(entry["row_count"], 1);
  }
  EXPECT_EQ(error("execute_query", run_args("SELECT ?")),
            "wrong number of parameters: 0 given, 1 needed");
  EXPECT_EQ(last_history()["status"], "error");
}

TEST_F(SqliteRunTest, ArgumentRulesComeBeforeTheConnection) {
  std::string fifty, fifty_one;
  for (int i = 0; i < 50; ++i) fifty += "SELECT 1;";
  fifty_one = fifty + "SELECT 1";
  EXPECT_EQ(multi(fifty)["result_sets"].size(), 50u);
  EXPECT_EQ(history_size(), 1u);
  EXPECT_EQ(error("execute_query_multi", run_args(fifty_one)), "Too many statements: 51 (max 50)");
  EXPECT_EQ(error("execute_query_multi", run_args("-- nothing\n; /* here */ ;")),
            "Query cannot be empty");
  EXPECT_EQ(error("execute_query_multi", {{"connectionId", "gone"}, {"query", "SELECT 1"}}),
            "Connection not found");
  EXPECT_EQ(history_size(), 1u);
  EXPECT_EQ(
      error("execute_query_multi", run_args("SELECT 1", {{"page", -9223372036854775807 - 1}})),
      "page -9223372036854775808 with page size 50 is out of range");
  // The single query records its own failures, but not a lease or argument refusal.
  EXPECT_EQ(error("execute_query", run_args("  ")), "Query cannot be empty");
  EXPECT_EQ(last_history()["error_message"], "Query cannot be empty");
  EXPECT_EQ(error("execute_query", {{"connectionId", "gone"}, {"query", "SELECT 1"}}),
            "Connection not found");
  auto gone = ok("get_query_history", {{"connectionId", "gone"}});
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0]["error_message"], "Connection not found");
  EXPECT_EQ(gone[0]["row_count"], nullptr);
}

TEST_F(SqliteRunTest, AnInterruptedStepCancelsTheStatementAndAnIdleOneIsHarmless) {
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}}), "No active query on this connection");
  EXPECT_EQ(multi("SELECT 1")["result_sets"].size(), 1u);
  auto r = multi_cancelled(
      "SELECT 1; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
      "SELECT i FROM n");
  EXPECT_EQ(r["result_sets"].size(), 1u);
  EXPECT_EQ(r["notices"], Json::array({notice(1, "error", "Query cancelled", nullptr)}));
  EXPECT_EQ(last_history()["error_message"], "Query cancelled");
  EXPECT_EQ(error("cancel_query", {{"connectionId", "gone"}}),
            "No active cancel handle for this connection");
}

// A text prepared as one statement that holds a second one is refused, not cut short.
TEST_F(SqliteRunTest, ASecondStatementWhereOneIsExpectedIsRefused) {
  EXPECT_EQ(error("execute_query", run_args("SELECT 1; SELECT 2")),
            "The text holds more than one statement; run it as a script");
  EXPECT_EQ(single("SELECT 1; -- only a comment after")["rows"], Json::parse("[[1]]"));
}

// A trigger's body holds semicolons: the script keeps it whole, as sqlite3_complete does.
TEST_F(SqliteRunTest, ATriggerBodyStaysOneStatement) {
  auto r = multi(
      "CREATE TABLE a (x); CREATE TABLE log (x); CREATE TRIGGER tr AFTER INSERT ON a BEGIN "
      "INSERT INTO log VALUES (new.x); INSERT INTO log VALUES (new.x + 1); END; INSERT INTO a "
      "VALUES (1); SELECT count(*) FROM log");
  ASSERT_EQ(r["result_sets"].size(), 1u) << r.dump();
  EXPECT_EQ(r["result_sets"][0]["rows"], Json::parse("[[2]]"));
}

// A deleted saved connection takes its live connection and cancel handle with it.
TEST_F(SqliteRunTest, DeletingTheConnectionForgetsItsLiveSession) {
  ASSERT_TRUE(state->cancel.get("db"));
  EXPECT_EQ(ok("delete_connection", {{"id", "db"}}), Json());
  EXPECT_FALSE(state->cancel.get("db"));
  EXPECT_EQ(error("execute_query", run_args("SELECT 1")), "Connection not found");
}

// A cancel naming a run interrupts it; one naming a run that is not going answers as no
// handle does.
TEST_F(SqliteRunTest, ACancelNamingARunInterruptsThatRun) {
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}, {"runId", "run-1"}}),
            "No active cancel handle for this connection");
  auto running = std::async(std::launch::async, [&] {
    return call("execute_query_multi",
                run_args("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                         "SELECT i FROM n",
                         {{"runId", "run-1"}}));
  });
  // Until the run holds the connection, the name is not running yet: asked again.
  marovent::test_support::nudge_until_ready(
      running,
      [&] {
        call("cancel_query", {{"connectionId", "db"}, {"runId", "run-1"}});
      },
      "the cancelled run");
  auto reply = running.get();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["notices"], Json::array({notice(0, "error", "Query cancelled", nullptr)}));
  EXPECT_EQ(last_history()["error_message"], "Query cancelled");
}

// A cancel that lands while a statement is being compiled fails the compile: that too is the
// user's cancel, not SQLite's own "interrupted" failure (a loaded run of the test above met it).
TEST(SqliteStatementRun, ACancelBeforeTheFirstStepIsACancel) {
  auto db = marovent::db::SqliteConnection::open(":memory:",
                                                 marovent::db::sqlite_read_write_create_flags());
  ASSERT_TRUE(db) << db.error();
  // SQLite forgets an interrupt once no statement is running, so one is kept running (stepped
  // once, rows left) for the interrupt to reach the next compile, as one arriving mid-compile does.
  auto running = db->prepare(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
      "SELECT i FROM n");
  ASSERT_TRUE(running) << running.error();
  ASSERT_EQ(sqlite3_step(running->raw()), SQLITE_ROW);
  db->interrupt_handle().interrupt();
  auto outcome = marovent::db::run_sqlite_statement(*db, "SELECT 1", marovent::db::PageWindow{});
  auto* failure = std::get_if<marovent::db::StatementFailure>(&outcome);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "Query cancelled");
  EXPECT_TRUE(failure->interrupted);
}

}  // namespace
