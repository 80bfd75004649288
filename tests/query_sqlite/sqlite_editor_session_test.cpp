#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "../support/change_records.hpp"
#include "../support/eventually.hpp"
#include "../support/query_run_app.hpp"
#include "../support/sqlite_cli.hpp"
#include "lib/app_state.hpp"

namespace {

namespace ts = marovent::test_support;
using marovent::Json;
using namespace std::chrono_literals;

// A statement that runs until it is cancelled.
const std::string kEndless =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

class SqliteEditorSession : public QueryRunTest {
 protected:
  void SetUp() override { open(file().string()); }
  std::filesystem::path file() const { return dir.path() / "editor.db"; }
  void open(const std::string& host) {
    connect("db", {{"db_type", "sqlite"}, {"host", host}});
    multi(
        "CREATE TABLE IF NOT EXISTS parent (id INTEGER PRIMARY KEY, name TEXT); "
        "CREATE TABLE IF NOT EXISTS child (id INTEGER PRIMARY KEY, "
        "parent_id INTEGER REFERENCES parent(id)); "
        "DELETE FROM child; DELETE FROM parent; "
        "INSERT INTO parent VALUES (1, 'one'), (2, 'two'); "
        "INSERT INTO child VALUES (10, 1), (20, 2)");
  }
  // Whether a command holds the live connection's own lock now.
  bool connection_held() {
    auto handle = state->pools.lock()->get("db");
    auto& live = *std::get<std::shared_ptr<marovent::db::SqliteLive>>(*handle);
    std::unique_lock probe(live.mutex, std::try_to_lock);
    return !probe.owns_lock();
  }
  // The editor's run in the background. A test that stops early cancels it on the way out
  // rather than waiting for its endless statement.
  struct EditorRun {
    SqliteEditorSession& session;
    std::future<marovent::Result<Json>> run;
    EditorRun(SqliteEditorSession& s, std::future<marovent::Result<Json>> r)
        : session(s), run(std::move(r)) {}
    EditorRun(EditorRun&&) = default;
    ~EditorRun() {
      if (run.valid()) session.stop(*this);
    }
  };
  // The editor's script in the background, once it holds the connection and, when given,
  // once `started` says its first statement has run.
  EditorRun editor_run(
      const std::string& script, const std::function<bool()>& started = [] { return true; }) {
    EditorRun editor(*this, std::async(std::launch::async, [this, script] {
      return call("execute_query_multi", run_args(script, {{"runId", "editor"}}));
    }));
    EXPECT_TRUE(ts::eventually([&] {
      return (connection_held() && started()) ||
             editor.run.wait_for(0s) == std::future_status::ready;
    })) << "the editor's run never held the connection";
    return editor;
  }
  // Whether a connection of another program finds the file locked for `sql`, not waiting.
  bool locked_for(const std::string& sql) {
    sqlite3* other = nullptr;
    sqlite3_open_v2(file().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    return rc == SQLITE_BUSY;
  }
  // Cancels the editor's run until it ends: a cancel before its statement started is lost.
  void stop(EditorRun& editor) {
    ts::nudge_until_ready(
        editor.run,
        [&] {
          call("cancel_query", {{"connectionId", "db"}, {"runId", "editor"}});
        },
        "the editor's cancelled run");
  }
  Json cancel(EditorRun& editor) {
    stop(editor);
    auto reply = editor.run.get();
    EXPECT_TRUE(reply) << reply.error();
    return reply.value_or(Json());
  }
  marovent::Result<Json> page(const std::string& table) {
    return call("get_table_data", {{"connectionId", "db"}, {"schema", "main"}, {"table", table}});
  }
  // A command in the background that must answer while the editor's run goes on.
  marovent::Result<Json> answered_meanwhile(const std::string& command, Json args,
                                            EditorRun& editor) {
    args["connectionId"] = "db";
    auto reply = std::async(std::launch::async, [&] { return call(command, args); });
    if (reply.wait_for(ts::wait_bound) != std::future_status::ready) {
      ADD_FAILURE() << command << " waited for the editor";
      stop(editor);
      return ts::reply_within(reply, command);
    }
    EXPECT_EQ(editor.run.wait_for(0s), std::future_status::timeout) << command;
    return reply.get();
  }
};

// While the editor's statement runs, the explorer's lists, the grid's pages and a foreign-key
// preview read on a second connection to the same file, also when the file is named by URI.
TEST_F(SqliteEditorSession, BrowsingAnswersWhileTheEditorsQueryRuns) {
  for (const std::string& host : {file().string(), "file:" + file().string() + "?mode=rw"}) {
    SCOPED_TRACE(host);
    open(host);
    auto editor = editor_run(kEndless);
    const std::vector<std::pair<std::string, Json>> commands{
        {"get_schemas", Json::object()},
        {"get_tables", Json::object()},
        {"get_table_columns", {{"schema", "main"}, {"table", "child"}}},
        {"get_table_data", {{"schema", "main"}, {"table", "child"}}},
        {"get_fk_preview",
         {{"schema", "main"}, {"table", "parent"}, {"column", "id"}, {"value", "2"}}},
        {"get_schema_graph", {{"schema", "main"}}},
        {"get_table_ddl", {{"schema", "main"}, {"table", "parent"}}},
    };
    for (const auto& [command, args] : commands) {
      auto r = answered_meanwhile(command, args, editor);
      ASSERT_TRUE(r) << command << ": " << r.error();
    }
    EXPECT_EQ(page("child")->at("rows"), Json::parse("[[10, 1], [20, 2]]"));
    auto stopped = cancel(editor);
    EXPECT_EQ(stopped["notices"].back()["text"], "Query cancelled");
  }
}

// While the editor's run holds the file's write lock, a page waits for it as the sqlite3
// shell does, up to the busy time-out, and says so; a reserved lock only keeps the uncommitted
// rows from it.
TEST_F(SqliteEditorSession, APageWaitsForTheEditorsWriteLockAsSqlite3Does) {
  {
    auto editor = editor_run("BEGIN IMMEDIATE; INSERT INTO parent VALUES (3, 'three'); " + kEndless,
                             [this] { return locked_for("BEGIN IMMEDIATE"); });
    auto r =
        answered_meanwhile("get_table_data", {{"schema", "main"}, {"table", "parent"}}, editor);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["total_rows"], 2);
    EXPECT_EQ(marovent::test_support::sqlite3_printed(file(), "SELECT count(*) FROM parent"),
              "2\n");
    cancel(editor);
    multi("ROLLBACK");
  }
  {
    auto editor = editor_run("BEGIN EXCLUSIVE; " + kEndless,
                             [this] { return locked_for("SELECT count(*) FROM parent"); });
    auto r =
        answered_meanwhile("get_table_data", {{"schema", "main"}, {"table", "parent"}}, editor);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "database is locked");
    std::string shell =
        marovent::test_support::sqlite3_printed(file(), "SELECT count(*) FROM parent");
    EXPECT_NE(shell.find("database is locked"), std::string::npos) << shell;
    cancel(editor);
    multi("ROLLBACK");
  }
  EXPECT_EQ(page("parent")->at("total_rows"), 2);
}

// Idle, the connection serves the grid and sees the user's open transaction. While the editor
// runs inside it, a page reads what is committed and an export waits to read what the user
// sees; writes wait for the connection.
TEST_F(SqliteEditorSession, TheUsersOpenTransactionKeepsItsReadsAndWritesOnTheConnection) {
  multi("BEGIN; INSERT INTO parent VALUES (3, 'three')");
  EXPECT_EQ(page("parent")->at("total_rows"), 3);

  auto editor = editor_run(kEndless);
  auto r = answered_meanwhile("get_table_data", {{"schema", "main"}, {"table", "parent"}}, editor);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["total_rows"], 2);
  auto path = dir.path() / "parents.csv";
  auto exporting = std::async(std::launch::async, [&] {
    return call("export_query_to_file", {{"connectionId", "db"},
                                         {"sql", "SELECT count(*) AS n FROM parent"},
                                         {"format", "csv"},
                                         {"path", path.string()}});
  });
  auto change =
      marovent::test_support::row_change_json("delete", "main", "child", Json{{"id", 10}}, nullptr);
  auto changing = std::async(std::launch::async, [&] {
    return call("execute_change", {{"connectionId", "db"}, {"change", change}});
  });
  EXPECT_EQ(exporting.wait_for(200ms), std::future_status::timeout);
  EXPECT_EQ(changing.wait_for(0ms), std::future_status::timeout);
  cancel(editor);
  ASSERT_TRUE(ts::reply_within(exporting, "the export"));
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().substr(3), "n\n3\n");  // after the byte-order mark
  auto refused = ts::reply_within(changing, "the change");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "A transaction is open on this connection; commit or roll it back in the query "
            "editor first");
  multi("COMMIT");
  EXPECT_EQ(page("parent")->at("total_rows"), 3);
}

// A database in memory has no second connection: its pages wait for the editor, as before.
TEST_F(SqliteEditorSession, ADatabaseInMemoryWaitsForTheEditor) {
  open(":memory:");
  auto editor = editor_run(kEndless);
  auto waiting = std::async(std::launch::async, [&] { return page("child"); });
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
  cancel(editor);
  auto r = ts::reply_within(waiting, "the page");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["rows"], Json::parse("[[10, 1], [20, 2]]"));
}

}  // namespace
