/*
 * Exercises the SQLite wrapper on real files: connection settings, interrupt handles and
 * transactions. Each test opens its own database in a scratch directory and checks SQLite's own
 * error text, which the wrapper passes on unchanged.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include "catalog_files.hpp"

#include "drivers/sqlite/connection.hpp"
#include "drivers/sqlite/transaction.hpp"

namespace marovent::db {
namespace {

using test_support::rows;

// SQLite keeps this setting per connection and not in the file, so each opening has to switch it
// on.
TEST(SqliteConnection, EveryConnectionEnforcesForeignKeys) {
  ScratchDir dir;
  auto db = test_support::open_sqlite(dir.path() / "user.db");
  EXPECT_EQ(rows(db, "PRAGMA foreign_keys"), std::vector<std::string>{"1"});
  ASSERT_TRUE(
      db.execute("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                 "CREATE TABLE c (p INTEGER REFERENCES p(id));"));
  auto inserted = db.execute("INSERT INTO c VALUES (1)");
  ASSERT_FALSE(inserted);
  EXPECT_EQ(inserted.error(), "FOREIGN KEY constraint failed");
}

TEST(SqliteConnection, UriFileNamesAreUnderstood) {
  ScratchDir dir;
  auto path = dir.path() / "uri.db";
  {
    auto db = test_support::open_sqlite(path);
    ASSERT_TRUE(db.execute("CREATE TABLE t (x); INSERT INTO t VALUES (7)"));
  }
  // Without URI support the whole string would be a plain file name, and a read-only open does not
  // create a missing file.
  auto db = SqliteConnection::open("file:" + path.string() + "?mode=ro", SQLITE_OPEN_READONLY);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(rows(*db, "SELECT x FROM t"), std::vector<std::string>{"7"});
  auto written = db->execute("INSERT INTO t VALUES (8)");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "attempt to write a readonly database");
}

TEST(SqliteConnection, InterruptHandleOutlivesItsConnectionSafely) {
  ScratchDir dir;
  // Optional, because the handle can only be made from an open connection but has to outlive it.
  std::optional<SqliteInterrupt> kept;
  {
    auto db = test_support::open_sqlite(dir.path() / "user.db");
    kept.emplace(db.interrupt_handle());
    EXPECT_TRUE(kept->is_live());
  }
  EXPECT_FALSE(kept->is_live());
  kept->interrupt();  // after the close: does nothing
}

TEST(SqliteConnection, InterruptStopsTheRunningStatement) {
  ScratchDir dir;
  auto db = test_support::open_sqlite(dir.path() / "user.db");
  auto handle = db.interrupt_handle();
  // The statement interrupts itself from inside, as a cancel from another thread would.
  ASSERT_EQ(sqlite3_create_function(
                db.raw(), "cancel_now", 0, SQLITE_UTF8, &handle,
                [](sqlite3_context* context, int, sqlite3_value**) {
                  // SQLite keeps just the pointer to the handle, so the handle must stay alive
                  // while statements can call this function.
                  static_cast<SqliteInterrupt*>(sqlite3_user_data(context))->interrupt();
                  // An interrupt only sets a flag that SQLite checks as it runs, so the function
                  // still returns normally.
                  sqlite3_result_int(context, 0);
                },
                nullptr, nullptr),
            SQLITE_OK);
  // The recursion has no end, so only the interrupt can finish it. Rows 1 to 10 are filtered out,
  // and cancel_now first runs at i = 11.
  auto ran = db.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
      "SELECT cancel_now(), i FROM n WHERE i > 10");
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "interrupted");
}

TEST(SqliteTransaction, KeepsWorkOnlyWhenCommitted) {
  ScratchDir dir;
  auto db = test_support::open_sqlite(dir.path() / "user.db");
  ASSERT_TRUE(db.execute("CREATE TABLE t (x)"));
  // The uncommitted round comes first. Its transaction is rolled back when it goes out of scope;
  // were it still open, the second begin would fail, since SQLite does not nest transactions.
  for (bool commit : {false, true}) {
    auto transaction = SqliteTransaction::begin(db, SqliteTransaction::Kind::Immediate);
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(
        db.execute(commit ? "INSERT INTO t VALUES ('kept')" : "INSERT INTO t VALUES ('dropped')"));
    if (commit) {
      ASSERT_TRUE(transaction->commit());
    }
  }
  EXPECT_EQ(rows(db, "SELECT x FROM t"), std::vector<std::string>{"kept"});
  // Nothing is left open: a new transaction can begin.
  EXPECT_TRUE(SqliteTransaction::begin(db));
}

}  // namespace
}  // namespace marovent::db
