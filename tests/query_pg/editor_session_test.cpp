#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "../support/change_records.hpp"
#include "../support/eventually.hpp"
#include "commands/query/cancel.hpp"
#include "db/grid/changes/change_checks.hpp"
#include "pg_run_fixture.hpp"

namespace {

using marovent::Json;
namespace ts = marovent::test_support;
using marovent::test_support::eventually;
using namespace std::chrono_literals;

// A CSV export's text after its byte-order mark.
std::string read_csv(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str().substr(3);
}

// The query editor's session and the sessions of everything else on one PostgreSQL connection.
class PgEditorSession : public PgRunTest {
 protected:
  void SetUp() override {
    PgRunTest::SetUp();
    multi(
        "CREATE TABLE parent (id int PRIMARY KEY, name text); "
        "CREATE TABLE child (id int PRIMARY KEY, parent_id int REFERENCES parent); "
        "INSERT INTO parent VALUES (1, 'one'), (2, 'two'); "
        "INSERT INTO child VALUES (10, 1), (20, 2); "
        "CREATE VIEW session_pid AS SELECT pg_backend_pid() AS pid");
    editor_pid = backend_pid();
  }
  // A run of the editor in the background, named `run_id`, once its statement (a pg_sleep) is
  // sleeping: the run's commands before it (the cursor's, the type lookups) show the session
  // active too.
  std::future<marovent::Result<Json>> editor_run(const std::string& sql,
                                                 const std::string& run_id) {
    auto run = std::async(std::launch::async, [this, sql, run_id] {
      return call("execute_query", run_args(sql, {{"runId", run_id}}));
    });
    EXPECT_TRUE(eventually([&] {
      return other_client("SELECT count(*) FROM pg_stat_activity WHERE pid = " + editor_pid +
                          " AND state = 'active' AND wait_event = 'PgSleep'") == "1";
    }));
    return run;
  }
  Json page(const std::string& table) {
    return ok("get_table_data", {{"connectionId", "db"}, {"schema", schema}, {"table", table}});
  }
  // The backend of the session that a grid page runs on.
  std::string page_pid() { return page("session_pid")["rows"][0][0].dump(); }
  std::string scalar_of(const std::string& sql) {
    return multi(sql)["result_sets"][0]["rows"][0][0].dump();
  }
  Json config() const {
    marovent::testing_env::PgServer pg;
    return {{"db_type", "postgresql"}, {"host", pg.host},         {"port", pg.port},
            {"username", pg.user},     {"password", pg.password}, {"database", pg.database}};
  }
  int backends_alive(const std::set<std::string>& pids) {
    int n = 0;
    for (const auto& pid : pids)
      n += other_client("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) == "1";
    return n;
  }

  std::string editor_pid;
};

// While the editor's statement runs, the explorer's lists, a grid page and a foreign-key
// preview are answered on other sessions; the statement is still running when they are.
TEST_F(PgEditorSession, BrowsingAnswersWhileTheEditorsQueryRuns) {
  auto editor = editor_run("SELECT pg_sleep(600)", "long");
  const std::vector<std::pair<std::string, Json>> commands{
      {"get_schemas", Json::object()},
      {"get_tables", {{"schema", schema}}},
      {"get_table_columns", {{"schema", schema}, {"table", "child"}}},
      {"get_table_data", {{"schema", schema}, {"table", "child"}}},
      {"get_fk_preview",
       {{"schema", schema}, {"table", "parent"}, {"column", "id"}, {"value", "2"}}},
  };
  for (auto [command, args] : commands) {
    args["connectionId"] = "db";
    auto reply = std::async(std::launch::async, [&] { return call(command, args); });
    bool answered = reply.wait_for(30s) == std::future_status::ready;
    EXPECT_TRUE(answered) << command << " waited for the editor";
    if (!answered) break;
    auto r = reply.get();
    ASSERT_TRUE(r) << command << ": " << r.error();
    EXPECT_EQ(editor.wait_for(0s), std::future_status::timeout) << command;
    EXPECT_TRUE(backend_active(editor_pid)) << command;
  }
  ok("cancel_query", {{"connectionId", "db"}, {"runId", "long"}});
  auto stopped = ts::reply_within(editor, "the cancelled editor run");
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "Query cancelled");
  EXPECT_NE(page_pid(), editor_pid);
}

// SET, a temporary table, search_path and an open transaction carry from one editor run to the
// next, while grid pages, commits and exports run in between.
TEST_F(PgEditorSession, TheEditorsStateCarriesAcrossOtherCommands) {
  multi(
      "SET application_name = 'kept'; CREATE TEMP TABLE scratch AS SELECT 1 AS a; "
      "BEGIN; INSERT INTO parent VALUES (3, 'three')");
  // Other sessions read what is committed; a commit of the grid is refused while the user's
  // transaction is open, and an export reads inside it.
  EXPECT_EQ(page("parent")["total_rows"], 2);
  Json change =
      marovent::test_support::row_change_json("delete", schema, "child", Json{{"id", 10}}, nullptr);
  EXPECT_EQ(error("execute_change", {{"connectionId", "db"}, {"change", change}}),
            marovent::db::kUserTransactionOpen);
  auto file = dir.path() / "inside.csv";
  ok("export_query_to_file", {{"connectionId", "db"},
                              {"sql", "SELECT count(*) AS n FROM " + schema + ".parent"},
                              {"format", "csv"},
                              {"path", file.string()}});
  EXPECT_EQ(read_csv(file), "n\n3\n");

  auto r = multi(
      "SELECT current_setting('application_name'), current_schema(), "
      "(SELECT count(*) FROM scratch)::int, (SELECT count(*) FROM parent)::int, "
      "pg_backend_pid()");
  EXPECT_EQ(r["result_sets"][0]["rows"][0],
            Json::array({"kept", schema, 1, 3, std::stoi(editor_pid)}));
  multi("ROLLBACK");

  // Outside a transaction an export runs on another session.
  auto outside = dir.path() / "outside.csv";
  ok("export_query_to_file", {{"connectionId", "db"},
                              {"sql", "SELECT pg_backend_pid() AS pid"},
                              {"format", "csv"},
                              {"path", outside.string()}});
  EXPECT_NE(read_csv(outside), "pid\n" + editor_pid + "\n");
  EXPECT_EQ(ok("execute_change", {{"connectionId", "db"}, {"change", change}}), nullptr);
  EXPECT_EQ(page("child")["total_rows"], 1);
}

// A cancel naming the editor's run stops it and leaves an export running on another session.
TEST_F(PgEditorSession, ACancelByRunIdStopsTheEditorsQueryAndNoOther) {
  auto file = dir.path() / "slow.csv";
  // The export holds an advisory lock of this process's number, so that the sessions of other
  // test processes exporting at the same time are not counted as this one.
  const std::string key = std::to_string(::getpid());
  auto exporting = std::async(std::launch::async, [&] {
    return call("export_query_to_file", {{"connectionId", "db"},
                                         {"sql", "SELECT pg_advisory_xact_lock_shared(" + key +
                                                     ") AS locked, pg_sleep(600) AS slept"},
                                         {"format", "csv"},
                                         {"path", file.string()},
                                         {"runId", "export"}});
  });
  const std::string export_running =
      "SELECT count(*) FROM pg_stat_activity a JOIN pg_locks l USING (pid) WHERE l.locktype = "
      "'advisory' AND l.granted AND l.objid = " +
      key +
      " AND a.state = 'active' AND a.query LIKE 'FETCH FORWARD 1000 FROM _marovent_export%' "
      "AND a.pid <> " +
      editor_pid;
  ts::eventually_or_end([&] { return other_client(export_running) == "1"; },
                        "the export's FETCH running");
  auto editor = editor_run("SELECT pg_sleep(600)", "editor");

  ok("cancel_query", {{"connectionId", "db"}, {"runId", "editor"}});
  auto stopped = ts::reply_within(editor, "the cancelled editor run");
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "Query cancelled");
  EXPECT_EQ(exporting.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(other_client(export_running), "1");

  ok("cancel_query", {{"connectionId", "db"}, {"runId", "export"}});
  auto exported = ts::reply_within(exporting, "the cancelled export");
  ASSERT_FALSE(exported);
  EXPECT_NE(exported.error().find("canceling statement due to user request"), std::string::npos)
      << exported.error();
  EXPECT_EQ(scalar_of("SELECT 1"), "1");
}

// Replacing, closing or evicting the connection closes the editor's session and the others.
TEST_F(PgEditorSession, AConnectionLetGoLeavesNoSessionBehind) {
  const std::vector<std::pair<std::string, std::function<void()>>> endings{
      {"replaced", [&] { connect("db", config()); }},
      {"disconnected",
       [&] {
         ok("db_disconnect", {{"connectionId", "db"}});
       }},
      {"evicted",
       [&] {
         for (int i = 0; i < 5; ++i) connect("other" + std::to_string(i), config());
       }},
  };
  for (const auto& [how, end] : endings) {
    SCOPED_TRACE(how);
    reconnect();
    std::set<std::string> pids{backend_pid()};
    // Two pages at once take two sessions besides the editor's.
    auto first = std::async(std::launch::async, [&] { return page_pid(); });
    pids.insert(page_pid());
    pids.insert(ts::reply_within(first, "the first page"));
    ASSERT_GE(pids.size(), 2u);
    EXPECT_EQ(backends_alive(pids), static_cast<int>(pids.size()));
    end();
    EXPECT_TRUE(eventually([&] { return backends_alive(pids) == 0; }));
  }
  reconnect();
}

// A server that refuses another session (here the role's connection limit) leaves every
// command on the editor's session, which answers as on a connection of one session: after the
// editor's statement, and without a word on standard error.
TEST_F(PgEditorSession, ARefusedSessionLeavesBrowsingOnTheEditorsSession) {
  other_client(
      "DROP ROLE IF EXISTS editor_limited_role; CREATE ROLE editor_limited_role LOGIN PASSWORD "
      "'limited' CONNECTION LIMIT 1; GRANT USAGE ON SCHEMA " +
      schema + " TO editor_limited_role; GRANT SELECT ON ALL TABLES IN SCHEMA " + schema +
      " TO editor_limited_role");
  Json limited = config();
  limited["username"] = "editor_limited_role";
  limited["password"] = "limited";
  connect("db", limited);
  editor_pid = backend_pid();
  testing::internal::CaptureStderr();
  EXPECT_EQ(page_pid(), editor_pid);
  auto editor = editor_run("SELECT pg_sleep(600)", "long");
  auto tables = std::async(std::launch::async, [&] {
    return call("get_tables", {{"connectionId", "db"}, {"schema", schema}});
  });
  EXPECT_EQ(tables.wait_for(200ms), std::future_status::timeout);
  ok("cancel_query", {{"connectionId", "db"}, {"runId", "long"}});
  EXPECT_FALSE(ts::reply_within(editor, "the cancelled editor run"));
  auto listed = ts::reply_within(tables, "the table list");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 3u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  reconnect();
  other_client("DROP OWNED BY editor_limited_role; DROP ROLE editor_limited_role");
}

// A cancel of a run that has let go of the editor's session (here while the run waits to record
// its history) reaches nothing there: not the statement the next run runs on that session.
TEST_F(PgEditorSession, ACancelOfARunThatLetGoOfTheSessionSparesTheNextRun) {
  // A lock the next run's statement waits for, so that it runs until the test lets it finish.
  marovent::testing_env::PgServer pg;
  auto holder = marovent::testing_env::pg_open(pg, pg.database);
  marovent::testing_env::pg_scalar(holder.get(), "SELECT pg_advisory_lock(731905)::text");
  std::future<marovent::Result<Json>> done, next;
  {
    auto history = state->store.lock();
    ASSERT_TRUE(history) << history.error();
    done = std::async(std::launch::async, [&] {
      return call("execute_query",
                  run_args("SET application_name = 'run_done'", {{"runId", "done"}}));
    });
    ts::eventually_or_end(
        [&] {
          return other_client("SELECT count(*) FROM pg_stat_activity WHERE pid = " + editor_pid +
                              " AND application_name = 'run_done' AND state = 'idle'") == "1";
        },
        "the first run's statement");
    next = std::async(std::launch::async, [&] {
      return call("execute_query",
                  run_args("SELECT pg_advisory_xact_lock(731905)", {{"runId", "next"}}));
    });
    // The next run waits on the editor's session, so the first has let go of it.
    ts::eventually_or_end(
        [&] {
          return other_client("SELECT count(*) FROM pg_stat_activity WHERE pid = " + editor_pid +
                              " AND wait_event_type = 'Lock'") == "1";
        },
        "the next run's wait for the lock");
    EXPECT_EQ(error("cancel_query", {{"connectionId", "db"}, {"runId", "done"}}),
              marovent::commands::kNoCancelHandle);
  }
  EXPECT_TRUE(ts::reply_within(done, "the first run"));
  holder.reset();
  auto taken = ts::reply_within(next, "the next run");
  EXPECT_TRUE(taken) << taken.error();
}

}  // namespace
