/*
 * Tests the demo database as the application sees it: the file demo.db in the data folder, the
 * saved connection that points to it, and the live connections and cancel handles held in the
 * state. Cases call start() themselves when they need the demo in place, then run the recreate or
 * regenerate command and look at the files through separate SQLite probes. Many of them first
 * change some rows, so that the later counts tell a kept file from a rebuilt one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "../support/app_fixture.hpp"
#include "../support/sqlite_probe.hpp"
#include "demo/demo_db.hpp"
#include "store/connections.hpp"

namespace {

using marovent::Json;

class DemoDbTest : public AppTest {
 protected:
  std::filesystem::path demo_path() { return dir.path() / "data" / "demo.db"; }

  // ASSERT leaves only this helper, not the calling test, which goes on with the failure recorded.
  void start() {
    auto r = marovent::demo::ensure_demo_db(app, state->store);
    ASSERT_TRUE(r) << r.error();
  }

  // The saved connections named like the demo one.
  std::vector<Json> demo_connections() {
    // The store stays locked until the function returns, so it must not be called by code that
    // already holds that lock. If reading fails, the test is marked failed and the list is empty.
    auto guard = state->store.lock();
    auto all = marovent::catalog::get_connections(**guard);
    EXPECT_TRUE(all) << all.error();
    std::vector<Json> found;
    for (const auto& c : all.value_or(std::vector<marovent::Connection>{}))
      if (c.name == "Marovent Demo (SQLite)") found.push_back(marovent::to_json(c));
    return found;
  }

  std::string tag_links() {
    return SqliteProbe(dir.path() / "data" / "marovent.db")
        .scalar("SELECT COUNT(*) FROM connection_tags");
  }

  // Puts a real open connection into both places a running one is known by: the pool and the
  // cancel registry. The interrupt handle has to be taken before the connection is moved into the
  // live object.
  void register_live(const std::string& id, const std::filesystem::path& file) {
    auto opened = marovent::db::SqliteConnection::open(
        file.string(), marovent::db::sqlite_read_write_create_flags());
    ASSERT_TRUE(opened) << opened.error();
    auto interrupt = opened->interrupt_handle();
    auto live = std::make_shared<marovent::db::SqliteLive>(std::move(*opened));
    state->pools.lock()->register_connection(id, live);
    state->cancel.set(id, interrupt);
  }
};

TEST_F(DemoDbTest, FirstStartCreatesTheFileAndItsConnection) {
  start();
  SqliteProbe demo(demo_path());
  EXPECT_EQ(demo.scalar("PRAGMA user_version"), "3");
  // foreign_key_check returns one row per violation, so an empty result means every reference
  // resolves.
  EXPECT_TRUE(demo.rows("PRAGMA foreign_key_check").empty());
  EXPECT_EQ(demo.scalar("SELECT COUNT(*) FROM order_summary"), "50");
  auto found = demo_connections();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["db_type"], "sqlite");
  EXPECT_EQ(found[0]["host"], demo_path().string());
  EXPECT_EQ(found[0]["environment"], "development");
  EXPECT_EQ(found[0]["use_keychain"], true);
  EXPECT_EQ(found[0]["favorite"], false);
  EXPECT_EQ(found[0]["folder_id"], nullptr);
  EXPECT_EQ(found[0]["port"], nullptr);
  EXPECT_EQ(found[0]["tag_ids"], Json::array());
  EXPECT_EQ(tag_links(), "0");
}

TEST_F(DemoDbTest, SecondStartLeavesFileAndConnectionAsTheyAre) {
  start();
  auto first = demo_connections();
  // Leaves one audit row as a marker: a rebuild at the second start would bring the full log back.
  SqliteProbe(demo_path()).exec("DELETE FROM audit_log WHERE id > 1");
  start();
  EXPECT_EQ(demo_connections(), first);
  EXPECT_EQ(SqliteProbe(demo_path()).scalar("SELECT COUNT(*) FROM audit_log"), "1");
}

TEST_F(DemoDbTest, EmptyFileAtStartIsRebuilt) {
  // Opening the stream creates a file of zero bytes. SQLite takes that for a valid, empty
  // database, so the file merely existing or opening cannot be the test for a usable demo.
  std::ofstream(demo_path()).flush();
  start();
  EXPECT_EQ(SqliteProbe(demo_path()).scalar("SELECT COUNT(*) FROM users"), "20");
}

TEST_F(DemoDbTest, RecreateBringsBackADeletedConnectionAndKeepsTheData) {
  start();
  auto old_id = demo_connections().at(0)["id"];
  // The emptied table marks the data. It must still be empty at the end, while the connection
  // comes back under a new id.
  SqliteProbe(demo_path()).exec("DELETE FROM page_views");
  SqliteProbe(dir.path() / "data" / "marovent.db").exec("DELETE FROM connections");
  // The first run finds no demo connection and the second finds one; both must succeed and leave
  // exactly one.
  for (int run = 0; run < 2; ++run) {
    auto reply = call("recreate_demo_db");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, "Demo database connection re-created.");
  }
  auto found = demo_connections();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0]["id"], old_id);
  EXPECT_EQ(SqliteProbe(demo_path()).scalar("SELECT COUNT(*) FROM page_views"), "0");
}

TEST_F(DemoDbTest, RenamedDemoConnectionGetsASecondOneAtTheNextStart) {
  start();
  // The demo connection is recognised by its name, not by its file. After the rename the next
  // start adds another, so two rows share the same host.
  SqliteProbe(dir.path() / "data" / "marovent.db").exec("UPDATE connections SET name = 'Mine'");
  start();
  EXPECT_EQ(demo_connections().size(), 1u);
  EXPECT_EQ(
      SqliteProbe(dir.path() / "data" / "marovent.db")
          .scalar("SELECT COUNT(*) FROM connections WHERE host = '" + demo_path().string() + "'"),
      "2");
}

TEST_F(DemoDbTest, RegenerateClosesTheLiveDemoAndForgetsItsCancelHandle) {
  start();
  auto id = demo_connections().at(0)["id"].get<std::string>();
  register_live(id, demo_path());
  // A second connection on a file of its own shows that only the demo's entries are dropped from
  // the pool and the cancel registry.
  register_live("other", dir.path() / "other.db");
  // Both changes must be undone: the extra table disappears and user 20 returns. The saved
  // connection, by contrast, keeps its id.
  SqliteProbe(demo_path()).exec("CREATE TABLE user_made(x); DELETE FROM users WHERE id = 20");
  auto reply = call("regenerate_demo_db");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "Demo database regenerated with fresh data.");
  EXPECT_FALSE(state->pools.lock()->contains(id));
  EXPECT_FALSE(state->cancel.get(id).has_value());
  EXPECT_TRUE(state->pools.lock()->contains("other"));
  EXPECT_TRUE(state->cancel.get("other").has_value());
  SqliteProbe demo(demo_path());
  EXPECT_EQ(demo.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'user_made'"), "0");
  EXPECT_EQ(demo.scalar("SELECT COUNT(*) FROM users"), "20");
  auto found = demo_connections();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], id);
}

// Overlapping demo commands run one after the other: each one succeeds, and the file they leave
// is whole, with one demo connection.
TEST_F(DemoDbTest, OverlappingDemoCommandsLeaveAWholeDemo) {
  start();
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const char* commands[] = {"regenerate_demo_db", "regenerate_demo_db", "regenerate_demo_db",
                              "recreate_demo_db"};
    // Sized before the threads start, so each one writes to its own element and the vector never
    // reallocates under them. The replies are read only after all threads have been joined.
    std::vector<marovent::Result<Json>> replies(std::size(commands));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(commands); ++i)
      threads.emplace_back([&, i] { replies[i] = call(commands[i]); });
    for (auto& t : threads) t.join();
    for (const auto& reply : replies) EXPECT_TRUE(reply) << reply.error();
    SqliteProbe demo(demo_path());
    EXPECT_EQ(demo.scalar("PRAGMA user_version"), "3");
    EXPECT_EQ(demo.scalar("SELECT COUNT(*) FROM users"), "20");
    EXPECT_EQ(demo_connections().size(), 1u);
  }
}

TEST_F(DemoDbTest, RegenerateWithoutADemoConnectionCreatesOne) {
  // There is no start() here, so the command finds no saved demo connection. It creates file and
  // connection but opens nothing: the pool still holds only "other".
  register_live("other", dir.path() / "other.db");
  auto reply = call("regenerate_demo_db");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(demo_connections().size(), 1u);
  EXPECT_EQ(SqliteProbe(demo_path()).scalar("SELECT COUNT(*) FROM orders"), "50");
  EXPECT_EQ(state->pools.lock()->ids(), std::vector<std::string>{"other"});
}

TEST_F(DemoDbTest, FailuresNameTheirStep) {
  // An application without a data folder: its own error must come through unchanged.
  marovent::HeadlessApp no_dir(std::nullopt);
  auto r = marovent::demo::ensure_demo_db(no_dir, state->store);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), no_dir.app_data_dir().error());
  // A demo path that is a directory cannot be replaced.
  std::filesystem::create_directories(demo_path() / "inside");
  // The error is SQLite's own text, and no connection is saved for a file that could not be made.
  auto recreated = call("recreate_demo_db");
  ASSERT_FALSE(recreated);
  EXPECT_EQ(recreated.error(), "unable to open database file");
  EXPECT_TRUE(demo_connections().empty());
}

TEST_F(DemoDbTest, PoisonedStoreIsReported) {
  // Both commands need the store's lock, so each must return the poisoning as an error rather than
  // throw or go on.
  state->store.poison();
  for (auto command : {"recreate_demo_db", "regenerate_demo_db"}) {
    auto r = call(command);
    ASSERT_FALSE(r) << command;
    EXPECT_EQ(r.error(), "poisoned lock: another task failed inside") << command;
  }
}

}  // namespace
