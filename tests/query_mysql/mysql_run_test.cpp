#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "../mysql/mysql_server.hpp"
#include "../support/eventually.hpp"
#include "../support/file_probe.hpp"
#include "../support/query_run_app.hpp"
#include "cancel/running_mysql_session.hpp"
#include "drivers/mysql/conn.hpp"
#include "lib/app_state.hpp"

namespace {

namespace ts = marovent::test_support;
using marovent::Json;
using marovent::testing_env::mysql_scalar;
using marovent::testing_env::MySqlServer;

// Each test names its tables after itself, so test processes running at once do not meet.
class MySqlRunTest : public QueryRunTest {
 protected:
  void SetUp() override {
    reconnect();
    t = std::string("t_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    multi("DROP TABLE IF EXISTS " + t + "; DROP SEQUENCE IF EXISTS " + t + "_s");
  }
  // Connects "db" anew, replacing the connection a run may still hold.
  void reconnect() { connect("db", MySqlServer().config()); }
  void TearDown() override {
    multi("ROLLBACK; DROP TABLE IF EXISTS " + t + "; DROP SEQUENCE IF EXISTS " + t + "_s");
  }
  std::string other_client(const std::string& sql) {
    MySqlServer my;
    auto session = marovent::db::open_mysql_session(my.options(), std::chrono::seconds(10));
    if (!session) return session.error();
    return mysql_scalar(session->get(), sql);
  }
  std::vector<std::int64_t> running() {
    auto handle = state->cancel.get("db");
    return std::get<marovent::db::MySqlCancelData>(*handle).running;
  }
  // Waits until `count` sessions of "db" are recorded and each is seen inside its SLEEP: the
  // server clears a kill that arrives before the statement starts, and the run would go on.
  void wait_for_sleepers(std::size_t count) {
    EXPECT_TRUE(ts::eventually([&] {
      auto ids = running();
      std::size_t sleeping = 0;
      for (auto id : ids)
        sleeping += other_client("SELECT count(*) FROM information_schema.processlist WHERE id = " +
                                 std::to_string(id) +
                                 " AND info LIKE 'SELECT SLEEP%' AND state = 'User sleep'") == "1";
      return ids.size() == count && sleeping == count;
    })) << "never saw "
        << count << " sleeping sessions";
  }
  marovent::Result<Json> export_sql(const std::string& sql, Json extra = Json::object()) {
    Json args{{"connectionId", "db"},
              {"sql", sql},
              {"format", "csv"},
              {"path", (dir.path() / "sleep.csv").string()}};
    args.update(extra);
    return call("export_query_to_file", args);
  }
  // Whether the server still runs a statement starting with `prefix` on session `id`.
  bool server_runs(std::int64_t id, const std::string& prefix) {
    return other_client("SELECT count(*) FROM information_schema.processlist WHERE id = " +
                        std::to_string(id) + " AND info LIKE '" + prefix + "%'") == "1";
  }
  std::string t;
};

const char* kKilled = "ERROR 1317 (70100): Query execution was interrupted";

TEST_F(MySqlRunTest, StatementsGiveOkNoticesAndPages) {
  auto r = multi("CREATE TABLE " + t + " (a INT, j JSON); INSERT INTO " + t +
                 " VALUES (1, '{\"k\": 1}'), (2, NULL); UPDATE " + t +
                 " SET a = a + 1; SELECT a, j FROM " + t + " ORDER BY a; SELECT a FROM " + t +
                 " WHERE a > 9; SELECT 1 INTO @x");
  EXPECT_EQ(r["notices"],
            Json::array({notice(0, "ddl", "OK", nullptr), notice(1, "dml", "OK", nullptr),
                         notice(2, "dml", "OK", nullptr), notice(5, "dml", "OK", nullptr)}));
  ASSERT_EQ(r["result_sets"].size(), 2u);
  EXPECT_EQ(r["result_sets"][0]["rows"], Json::parse(R"([[2, "{\"k\": 1}"], [3, null]])"));
  EXPECT_EQ(r["result_sets"][0]["columns"][0]["data_type"], "INT");
  EXPECT_EQ(r["result_sets"][0]["columns"][1]["data_type"], "JSON");
  // A query without rows is an empty result set with the statement's columns.
  ASSERT_EQ(r["result_sets"][1]["columns"].size(), 1u);
  EXPECT_EQ(r["result_sets"][1]["columns"][0]["name"], "a");
  EXPECT_EQ(r["result_sets"][1]["columns"][0]["data_type"], "INT");
  EXPECT_EQ(r["result_sets"][1]["total_rows"], 0);
  EXPECT_EQ(single("SELECT a FROM " + t + " WHERE a > 9")["rows"], Json::array());
}

TEST_F(MySqlRunTest, RowsOfTheWindowAreKeptAndTheRestCounted) {
  for (const auto& page :
       {multi("SELECT seq FROM seq_1_to_120", {{"page", 2}, {"pageSize", 50}})["result_sets"][0],
        single("SELECT seq FROM seq_1_to_120", {{"page", 2}, {"pageSize", 50}})}) {
    ASSERT_EQ(page["rows"].size(), 50u);
    EXPECT_EQ(page["rows"][0][0], 51);
    EXPECT_EQ(page["rows"][49][0], 100);
    EXPECT_EQ(page["total_rows"], 120);
    EXPECT_EQ(page["columns"][0]["data_type"], "BIGINT UNSIGNED");
  }
  auto show = multi("SHOW VARIABLES LIKE 'version%'", {{"pageSize", 1}})["result_sets"][0];
  EXPECT_EQ(show["rows"].size(), 1u);
  EXPECT_GT(show["total_rows"], 1);
  EXPECT_EQ(multi("SHOW VARIABLES LIKE 'no_such_variable'")["notices"],
            Json::array({notice(0, "ddl", "OK", nullptr)}));
}

TEST_F(MySqlRunTest, ASideEffectingQueryRunsOnce) {
  multi("CREATE SEQUENCE " + t + "_s");
  EXPECT_EQ(multi("SELECT NEXTVAL(" + t + "_s)")["result_sets"][0]["rows"], Json::parse("[[1]]"));
  EXPECT_EQ(single("SELECT NEXTVAL(" + t + "_s)")["rows"], Json::parse("[[2]]"));
  // What the counting wrapper would have cost: it advances the sequence too.
  multi("SELECT COUNT(*) FROM (SELECT NEXTVAL(" + t + "_s)) AS c");
  EXPECT_EQ(multi("SELECT NEXTVAL(" + t + "_s)")["result_sets"][0]["rows"], Json::parse("[[4]]"));
  auto counter = multi("SET @i = 0; SELECT @i := @i + 1; SELECT @i");
  EXPECT_EQ(counter["result_sets"][1]["rows"], Json::parse("[[1]]"));
}

TEST_F(MySqlRunTest, ATransactionLeftOpenIsCommittedByALaterRun) {
  multi("CREATE TABLE " + t + " (a INT) ENGINE=InnoDB");
  multi("BEGIN; INSERT INTO " + t + " VALUES (1)");
  // Later runs of the editor are on the same session and see the uncommitted row.
  EXPECT_EQ(single("SELECT COUNT(*) FROM " + t)["rows"], Json::parse("[[1]]"));
  EXPECT_EQ(other_client("SELECT COUNT(*) FROM " + t), "0");
  multi("COMMIT");
  EXPECT_EQ(other_client("SELECT COUNT(*) FROM " + t), "1");
  multi("SELECT 1");
}

TEST_F(MySqlRunTest, AnExportInsideAnOpenTransactionNeitherCommitsNorDiscardsIt) {
  multi("CREATE TABLE " + t + " (a INT) ENGINE=InnoDB");
  multi("BEGIN; INSERT INTO " + t + " VALUES (1)");
  auto path = (dir.path() / "rows.csv").string();
  auto reply = ok(
      "export_query_to_file",
      {{"connectionId", "db"}, {"sql", "SELECT a FROM " + t}, {"format", "csv"}, {"path", path}});
  // It ran on a session of its own, so it read only what is committed ...
  EXPECT_EQ(reply["rows_written"], 0);
  // ... and the editor's transaction was neither committed nor rolled back.
  EXPECT_EQ(other_client("SELECT COUNT(*) FROM " + t), "0");
  EXPECT_EQ(single("SELECT COUNT(*) FROM " + t)["rows"], Json::parse("[[1]]"));
  multi("COMMIT");
  EXPECT_EQ(other_client("SELECT COUNT(*) FROM " + t), "1");
}

// The editor's runs share one session, as in the server's own client: the database chosen
// with USE, session variables and temporary tables carry from run to run. A grid page and an
// export beside them run on other sessions and read the saved database.
TEST_F(MySqlRunTest, EditorRunsKeepTheirSessionStateFromRunToRun) {
  MySqlServer my;
  const std::string other = t + "_db";
  multi("DROP DATABASE IF EXISTS " + other + "; CREATE DATABASE " + other);
  multi("CREATE TABLE " + t + " (a INT); INSERT INTO " + t + " VALUES (1)");
  multi("CREATE TABLE " + other + "." + t + " (a INT); INSERT INTO " + other + "." + t +
        " VALUES (2), (3)");
  multi("USE " + other);
  EXPECT_EQ(multi("SELECT DATABASE()")["result_sets"][0]["rows"],
            Json::array({Json::array({other})}));
  multi("SET @carried = 42; CREATE TEMPORARY TABLE tmp_" + t + " (b INT)");
  multi("INSERT INTO tmp_" + t + " VALUES (5)");
  EXPECT_EQ(single("SELECT @carried, DATABASE()")["rows"], Json::array({Json::array({42, other})}));
  EXPECT_EQ(multi("SELECT b FROM tmp_" + t)["result_sets"][0]["rows"], Json::parse("[[5]]"));
  EXPECT_EQ(single("SELECT COUNT(*) FROM " + t)["rows"], Json::parse("[[2]]"));

  auto page = ok("get_table_data", {{"connectionId", "db"}, {"schema", my.database}, {"table", t}});
  EXPECT_EQ(page["rows"], Json::parse("[[1]]"));
  auto path = dir.path() / "saved.csv";
  auto exported = ok("export_query_to_file", {{"connectionId", "db"},
                                              {"sql", "SELECT DATABASE() AS d, a FROM " + t},
                                              {"format", "csv"},
                                              {"path", path.string()}});
  EXPECT_EQ(exported["rows_written"], 1);
  EXPECT_NE(marovent::test_support::read_file(path).find(my.database + ",1"), std::string::npos)
      << marovent::test_support::read_file(path);
  // Neither of them took the editor's session or changed it.
  EXPECT_EQ(single("SELECT DATABASE(), (SELECT COUNT(*) FROM tmp_" + t + ")")["rows"],
            Json::array({Json::array({other, 1})}));
  multi("USE " + my.database + "; DROP DATABASE " + other);
}

// A session the server ended is replaced on the next run, which starts from the saved
// database again.
TEST_F(MySqlRunTest, AnEditorSessionEndedByTheServerIsReplaced) {
  MySqlServer my;
  auto first = multi("USE information_schema; SELECT CONNECTION_ID()");
  auto id = first["result_sets"][0]["rows"][0][0].get<std::int64_t>();
  other_client("KILL " + std::to_string(id));
  auto next = single("SELECT CONNECTION_ID(), DATABASE()")["rows"][0];
  EXPECT_NE(next[0], id);
  EXPECT_EQ(next[1], my.database);
  EXPECT_EQ(single("SELECT CONNECTION_ID()")["rows"][0][0], next[0]);
}

TEST_F(MySqlRunTest, AFailureStopsTheScript) {
  auto r = multi("SELECT 1; SELECT * FROM no_such_table; SELECT 3");
  ASSERT_EQ(r["notices"].size(), 1u);
  std::string text = r["notices"][0]["text"];
  EXPECT_NE(text.find("1146"), std::string::npos) << text;
  EXPECT_EQ(last_history()["error_message"], "Statement 2 failed: " + text);
}

TEST_F(MySqlRunTest, ASleepIsKilledAndTheSessionIdIsRegisteredOnlyDuringTheRun) {
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}}), "No active query on this connection");
  EXPECT_TRUE(running().empty());
  auto sleeping = std::async(std::launch::async, [&] {
    return call("execute_query_multi", run_args("SELECT SLEEP(30)"));
  });
  ASSERT_TRUE(ts::eventually([&] { return !running().empty(); })) << "the run never registered";
  std::int64_t id = running().front();
  EXPECT_GT(id, 0);
  // A second command meanwhile holds a session of its own, which is registered beside it.
  auto second = export_sql("SELECT CONNECTION_ID() AS id");
  ASSERT_TRUE(second) << second.error();
  std::string written = marovent::test_support::read_file(dir.path() / "sleep.csv");
  EXPECT_NE(std::stoll(written.substr(written.find('\n') + 1)), id) << written;
  EXPECT_EQ(running(), std::vector<std::int64_t>{id});
  wait_for_sleepers(1);
  EXPECT_EQ(ok("cancel_query", {{"connectionId", "db"}}), Json());
  auto reply = ts::reply_within(sleeping, "the cancelled script");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["result_sets"], Json::array());
  // The stopped statement has its notice.
  EXPECT_EQ((*reply)["notices"], Json::array({notice(0, "error", "Query cancelled", nullptr)}));
  EXPECT_EQ(last_history()["error_message"], "Query cancelled");
  EXPECT_TRUE(running().empty());

  auto r = multi_cancelled(
      "SET max_recursive_iterations = 4294967295; SELECT 1; WITH RECURSIVE n(i) AS (SELECT 1 UNION "
      "ALL SELECT i + 1 FROM n) "
      "SELECT COUNT(*) FROM n");
  EXPECT_EQ(r["result_sets"].size(), 1u);
  EXPECT_EQ(r["notices"], Json::array({notice(0, "ddl", "OK", nullptr),  // the SET
                                       notice(2, "error", "Query cancelled", nullptr)}));
  EXPECT_EQ(last_history()["error_message"], "Query cancelled");
  EXPECT_TRUE(running().empty());
}

// A statement the server stops by its own time limit is no success: it has its notice with the
// server's text, and the statements after it do not run.
TEST_F(MySqlRunTest, AServerTimeLimitIsAFailureWithItsNotice) {
  auto r = multi(
      "SET STATEMENT max_statement_time = 0.2, max_recursive_iterations = 4294967295 FOR "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT COUNT(*) FROM n; "
      "SELECT 'after'");
  EXPECT_EQ(r["result_sets"], Json::array());
  ASSERT_EQ(r["notices"].size(), 1u);
  EXPECT_EQ(r["notices"][0]["statement_index"], 0);
  EXPECT_EQ(r["notices"][0]["kind"], "error");
  std::string text = r["notices"][0]["text"];
  EXPECT_NE(text.find("max_statement_time"), std::string::npos) << text;
  EXPECT_EQ(last_history()["error_message"], "Statement 1 failed: " + text);
}

TEST_F(MySqlRunTest, AnUnreadableSessionIdGivesTheServersRefusal) {
  marovent::RunningMySqlSession unknown(state->cancel, "db", -1);
  // The server reads the id as unsigned.
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}}),
            "ERROR 1094 (HY000): Unknown thread id: 18446744073709551615");
}

// An export and a script on one connection each run on a session of their own: a cancel kills
// both, and the one that ends first leaves the other's id in place.
TEST_F(MySqlRunTest, AnExportAndAScriptAtOnceStayCancellable) {
  struct Case {
    const char* export_sleep;
    const char* script_sleep;
  };
  const Case cases[] = {{"30", "30"}, {"2", "30"}, {"30", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("export SLEEP(") + c.export_sleep + "), script SLEEP(" +
                 c.script_sleep + ")");
    auto exporting = std::async(std::launch::async, [&] {
      return export_sql(std::string("SELECT SLEEP(") + c.export_sleep + ")");
    });
    auto script = std::async(std::launch::async, [&] {
      return call("execute_query_multi",
                  run_args(std::string("SELECT SLEEP(") + c.script_sleep + ")"));
    });
    wait_for_sleepers(2);
    bool export_long = std::string(c.export_sleep) == "30";
    bool script_long = std::string(c.script_sleep) == "30";
    // The short one ends by itself; the long one is still recorded and still killed.
    if (!export_long) {
      ASSERT_TRUE(ts::reply_within(exporting, "the short export"));
    }
    if (!script_long) {
      ASSERT_TRUE(ts::reply_within(script, "the short script"));
    }
    if (!(export_long && script_long)) wait_for_sleepers(1);
    EXPECT_EQ(ok("cancel_query", {{"connectionId", "db"}}), Json());
    if (export_long) {
      auto reply = ts::reply_within(exporting, "the cancelled export");
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), kKilled);
    }
    if (script_long) {
      auto reply = ts::reply_within(script, "the cancelled script");
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_EQ((*reply)["result_sets"], Json::array());
      EXPECT_EQ(last_history()["error_message"], "Query cancelled");
    }
    EXPECT_TRUE(running().empty());
  }
}

// Runs named by the page: a cancel naming one stops that run only, however many others run on
// the connection's other sessions; a name that is not running answers as no handle does.
TEST_F(MySqlRunTest, ACancelNamingARunStopsThatRunAlone) {
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}, {"runId", "export-1"}}),
            "No active cancel handle for this connection");
  auto exporting = std::async(std::launch::async, [&] {
    return export_sql("SELECT SLEEP(30)", {{"runId", "export-1"}});
  });
  auto script = std::async(std::launch::async, [&] {
    return call("execute_query_multi", run_args("SELECT SLEEP(30)", {{"runId", "editor-1"}}));
  });
  wait_for_sleepers(2);
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}, {"runId", "other"}}),
            "No active cancel handle for this connection");
  EXPECT_EQ(ok("cancel_query", {{"connectionId", "db"}, {"runId", "export-1"}}), Json());
  auto exported = ts::reply_within(exporting, "the cancelled export");
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error(), kKilled);
  // The export's events carry the name it was started under.
  bool saw_error_event = false;
  for (const auto& e : app.events()) {
    if (e.name != "export-progress") continue;
    EXPECT_EQ(e.payload["run_id"], "export-1") << e.payload.dump();
    saw_error_event = saw_error_event || e.payload["status"] == "error";
  }
  EXPECT_TRUE(saw_error_event);
  // The editor's run goes on: its session is the one left recorded, still sleeping.
  ASSERT_EQ(running().size(), 1u);
  EXPECT_TRUE(server_runs(running().front(), "SELECT SLEEP"));
  EXPECT_EQ(script.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(ok("cancel_query", {{"connectionId", "db"}, {"runId", "editor-1"}}), Json());
  auto reply = ts::reply_within(script, "the cancelled script");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["notices"], Json::array({notice(0, "error", "Query cancelled", nullptr)}));
  EXPECT_EQ(last_history()["error_message"], "Query cancelled");
  EXPECT_TRUE(running().empty());
  EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}, {"runId", "editor-1"}}),
            "No active cancel handle for this connection");
}

// A connect that replaces the connection while its run goes on: the cancel reaches that run,
// with or without its name, not the new idle pool.
TEST_F(MySqlRunTest, ACancelReachesTheRunOfAConnectionReplacedMeanwhile) {
  for (const Json& extra : {Json::object(), Json{{"runId", "editor-1"}}}) {
    SCOPED_TRACE(extra.dump());
    auto script = std::async(std::launch::async, [&] {
      return call("execute_query_multi", run_args("SELECT SLEEP(30)", extra));
    });
    wait_for_sleepers(1);
    std::int64_t id = running().front();
    reconnect();
    EXPECT_TRUE(running().empty());
    EXPECT_TRUE(server_runs(id, "SELECT SLEEP"));
    Json cancel{{"connectionId", "db"}};
    cancel.update(extra);
    EXPECT_EQ(ok("cancel_query", cancel), Json());
    auto reply = ts::reply_within(script, "the cancelled script");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ((*reply)["notices"], Json::array({notice(0, "error", "Query cancelled", nullptr)}));
  }
}

// A script is cut as the MariaDB client cuts it: backslash escapes and "#" comments.
TEST_F(MySqlRunTest, ADumpWithEscapedQuotesRunsStatementByStatement) {
  auto r = multi("CREATE TABLE " + t + " (a TEXT); INSERT INTO " + t +
                 " VALUES ('O\\'Brien'); # note; DROP TABLE " + t + "\nINSERT INTO " + t +
                 " VALUES ('x;y'); SELECT a FROM " + t + " ORDER BY a");
  ASSERT_EQ(r["result_sets"].size(), 1u) << r.dump();
  EXPECT_EQ(r["result_sets"][0]["rows"], Json::parse(R"([["O'Brien"], ["x;y"]])"));
}

// Only the server's code makes a cancel, never words of the message.
TEST_F(MySqlRunTest, AnErrorNamingInterruptedIsAFailureNotACancel) {
  auto r = multi("SELECT * FROM interrupted_orders; SELECT 1");
  ASSERT_EQ(r["notices"].size(), 1u) << r.dump();
  EXPECT_EQ(r["notices"][0]["kind"], "error");
  std::string message = last_history()["error_message"];
  EXPECT_TRUE(message.starts_with("Statement 1 failed: ERROR 1146")) << message;
}

}  // namespace
