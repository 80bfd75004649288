/*
 * Runs app_setup over a scratch data directory and then reads the SQLite files it leaves behind,
 * to show when the demo database is built, kept or replaced. Each test plants a marker, an edited
 * row or an extra table, and whether it outlives the next start tells a rebuild from an untouched
 * file.
 */
#include <gtest/gtest.h>

#include "../support/headless_app.hpp"
#include "../support/scratch_dir.hpp"
#include "../support/sqlite_probe.hpp"
#include "app/startup.hpp"

namespace {

// Start-up as the program runs it: each start opens the catalog afresh over the same data
// directory.
TEST(FirstStart, CreatesTheDemoOnceAndASecondStartLeavesItAsItIs) {
  ScratchDir dir;
  const auto data = dir.path() / "share" / "dev.marovent.app";
  {
    // The block ends this app before the files are probed and before the second start opens them
    // again.
    marovent::HeadlessApp app(data);
    ASSERT_TRUE(marovent::app_setup(app));
  }
  auto connections = [&] {
    return SqliteProbe(data / "marovent.db")
        .rows(
            "SELECT id, db_type, host, environment FROM connections "
            "WHERE name = 'Marovent Demo (SQLite)'");
  };
  auto first = connections();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0][1], "sqlite");
  EXPECT_EQ(first[0][2], (data / "demo.db").string());
  {
    SqliteProbe demo(data / "demo.db");
    EXPECT_EQ(demo.scalar("PRAGMA user_version"), "3");
    EXPECT_TRUE(demo.rows("PRAGMA foreign_key_check").empty());
    EXPECT_EQ(demo.scalar("SELECT COUNT(*) FROM order_summary"), "50");
    demo.exec("UPDATE users SET name = 'Edited' WHERE id = 1");
  }
  {
    marovent::HeadlessApp app(data);
    ASSERT_TRUE(marovent::app_setup(app));
  }
  EXPECT_EQ(connections(), first);
  EXPECT_EQ(SqliteProbe(data / "demo.db").scalar("SELECT name FROM users WHERE id = 1"), "Edited");
}

TEST(FirstStart, OutdatedDemoIsRebuiltAtStart) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path());
  // Version 2 is lower than the 3 expected of a finished demo, so setup must rebuild; the table
  // would still be listed if the file had merely been added to.
  SqliteProbe(dir.path() / "demo.db", true).exec("PRAGMA user_version = 2; CREATE TABLE old(x)");
  marovent::HeadlessApp app(dir.path());
  ASSERT_TRUE(marovent::app_setup(app));
  SqliteProbe demo(dir.path() / "demo.db");
  EXPECT_EQ(demo.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'old'"), "0");
  EXPECT_EQ(demo.scalar("SELECT COUNT(*) FROM audit_log"), "500");
}

}  // namespace
