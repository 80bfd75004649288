/*
 * Exercises the session pool against a live server: how many sessions it opens, who gets one and
 * when, and what becomes of a session handed back. A lease lends a session until it goes out of
 * scope, so the braces in these tests decide when sessions return. Sessions are told apart by
 * their server id, and a second connection outside the pool plays the administrator who kills or
 * inspects them. The later tests cover cancelling a statement and the separate session kept for
 * the query editor.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "../support/eventually.hpp"
#include "cancel/cancel_registry.hpp"
#include "cancel/running_mysql_session.hpp"
#include "drivers/mysql/live.hpp"
#include "mysql_server.hpp"

namespace marovent::db {
namespace {

using testing_env::mysql_scalar;
using testing_env::MySqlServer;

using test_support::eventually;

// Returns null after recording a failure, so callers assert on the pointer before using it.
std::shared_ptr<MySqlLive> open_pool(MySqlPoolSettings settings = {}) {
  MySqlServer my;
  auto pool = MySqlLive::open(my.options(), settings);
  if (!pool) ADD_FAILURE() << pool.error();
  return pool ? *pool : nullptr;
}

TEST(MySqlPool, OpeningMakesAndChecksOneSession) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->open_sessions(), 1u);
  MySqlServer my;
  auto o = my.options();
  o.password = "wrong";
  auto refused = MySqlLive::open(o);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("Access denied"), std::string::npos) << refused.error();
}

TEST(MySqlPool, SixConcurrentCommandsShareAtMostFiveSessions) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  std::vector<MySqlLive::Lease> held;
  // Five distinct ids prove that five sessions were lent, and not one lent twice.
  std::set<std::int64_t> ids;
  for (int i = 0; i < 5; ++i) {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease) << lease.error();
    ids.insert(lease->server_id());
    held.push_back(std::move(*lease));
  }
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(pool->open_sessions(), 5u);

  std::atomic<bool> served{false};
  std::int64_t sixth_id = 0;
  std::thread sixth([&] {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease) << lease.error();
    // A plain variable is enough here, since the main thread reads it only after join().
    sixth_id = lease->server_id();
    served = true;
  });
  // Waiting until the pool counts a waiter shows that the sixth request is really blocked;
  // checking served at once could pass merely because the thread had not started.
  ASSERT_TRUE(eventually([&] { return pool->waiting() == 1; }));
  EXPECT_FALSE(served);
  held.pop_back();  // one command ends
  sixth.join();
  // The id is one of the first five, so the freed session was handed on rather than a new one
  // opened.
  EXPECT_TRUE(ids.contains(sixth_id));
  EXPECT_EQ(pool->open_sessions(), 5u);
}

TEST(MySqlPool, WaitersAreServedInArrivalOrder) {
  MySqlPoolSettings one;
  one.max_sessions = 1;
  auto pool = open_pool(one);
  ASSERT_TRUE(pool);
  // Holds the only session, so all three threads queue until this lease is moved into the inner
  // block below and ends there.
  auto first = pool->acquire();
  ASSERT_TRUE(first);
  std::vector<int> order;
  std::mutex order_mutex;
  auto waiter = [&](int n) {
    return std::thread([&, n] {
      auto lease = pool->acquire();
      ASSERT_TRUE(lease) << lease.error();
      // The lease is still held while the number is added, so the next waiter cannot be served,
      // and cannot record itself, before this one has.
      std::lock_guard lock(order_mutex);
      order.push_back(n);
    });
  };
  std::vector<std::thread> threads;
  for (int n = 1; n <= 3; ++n) {
    threads.push_back(waiter(n));
    // The next thread starts only when this one is counted: waiter 2 is created once waiting() is
    // 1. Without this the arrival order would be up to the scheduler.
    ASSERT_TRUE(eventually([&] { return pool->waiting() == static_cast<std::size_t>(n); }));
  }
  { auto release = std::move(*first); }
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MySqlPool, AWaiterGivesUpAfterTheAcquireTimeOut) {
  MySqlPoolSettings s;
  s.max_sessions = 1;
  s.acquire_timeout = std::chrono::milliseconds(200);
  auto pool = open_pool(s);
  ASSERT_TRUE(pool);
  auto held = pool->acquire();
  ASSERT_TRUE(held);
  auto late = pool->acquire();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "timed out waiting for a free connection of the pool");
  // A waiter that gave up must leave the queue, or a later release could be spent on it.
  EXPECT_EQ(pool->waiting(), 0u);
}

TEST(MySqlPool, ADeadIdleSessionIsReplacedBeforeHandOut) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  std::int64_t dead_id;
  {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease);
    dead_id = lease->server_id();
  }
  MySqlServer my;
  auto admin = open_mysql_session(my.options(), std::chrono::seconds(10));
  ASSERT_TRUE(admin);
  // Ends the connection on the server while it lies idle in the pool, so the pool has to find out
  // when it next hands the session out.
  ASSERT_EQ(mysql_query(admin->get(), ("KILL " + std::to_string(dead_id)).c_str()), 0);
  auto lease = pool->acquire();
  ASSERT_TRUE(lease) << lease.error();
  EXPECT_NE(lease->server_id(), dead_id);
  EXPECT_TRUE(mysql_select_one(lease->get()));
  // The dead session was replaced and no longer counts.
  EXPECT_EQ(pool->open_sessions(), 1u);
}

TEST(MySqlPool, IdleSessionsAreClosed) {
  MySqlPoolSettings s;
  s.idle_timeout = std::chrono::milliseconds(50);
  auto pool = open_pool(s);
  ASSERT_TRUE(pool);
  // Nothing is acquired meanwhile, so the pool closes idle sessions by itself, down to none. The
  // acquire below then has to open a new one.
  EXPECT_TRUE(eventually([&] { return pool->open_sessions() == 0; }));
  auto lease = pool->acquire();
  ASSERT_TRUE(lease);
  EXPECT_TRUE(mysql_select_one(lease->get()));
}

TEST(MySqlPool, CancelKillsTheRunningQueryOfItsSession) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  auto lease = pool->acquire();
  ASSERT_TRUE(lease);
  MySqlCancelData cancel{pool->options(), {lease->server_id()}};
  // The other thread uses the session from here on, so this thread leaves it alone until the
  // result is in; the id was read beforehand.
  auto running = std::async(std::launch::async,
                            [&] { return mysql_scalar(lease->get(), "SELECT SLEEP(600)"); });
  MySqlServer my;
  auto admin = open_mysql_session(my.options(), std::chrono::seconds(10));
  ASSERT_TRUE(admin);
  // A kill sent before the statement has begun would have nothing to interrupt, and the sleep
  // could then run its full 600 seconds.
  test_support::eventually_or_end(
      [&] {
        return mysql_scalar(admin->get(),
                            "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                std::to_string(cancel.running.front()) +
                                " AND INFO LIKE 'SELECT SLEEP%'") == "1";
      },
      "the statement's SLEEP");
  EXPECT_TRUE(cancel.cancel());
  // The statement ended long before its 600 seconds: interrupted, not completed (which gives 0).
  EXPECT_NE(test_support::reply_within(running, "the killed statement"), "0");
}

TEST(MySqlPool, ARunRecordsItsSessionsServerIdOrMinusOneWhenUnreadable) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  auto lease = pool->acquire();
  ASSERT_TRUE(lease);
  CancelRegistry registry;
  registry.set("my", MySqlCancelData{pool->options(), {}});
  // Reads the registry anew on each call, so it shows the list as it is at that moment.
  auto recorded = [&] { return std::get<MySqlCancelData>(*registry.get("my")).running; };
  {
    // The id is recorded for the lifetime of this object and removed when the block ends.
    RunningMySqlSession run(registry, "my", lease->get());
    EXPECT_EQ(recorded(), std::vector<std::int64_t>{lease->server_id()});
  }
  EXPECT_TRUE(recorded().empty());
  // A result still being read keeps the session from answering the id query.
  ASSERT_EQ(mysql_query(lease->get(), "SELECT 1"), 0);
  // mysql_use_result leaves the rows unread on the connection, which then accepts no other query
  // until the result is freed.
  MYSQL_RES* pending = mysql_use_result(lease->get());
  {
    RunningMySqlSession run(registry, "my", lease->get());
    // The run is still recorded, with -1 in place of the id, and that entry too is gone after the
    // block.
    EXPECT_EQ(recorded(), std::vector<std::int64_t>{-1});
  }
  mysql_free_result(pending);
  EXPECT_TRUE(recorded().empty());
}

// The editor's session serves the editor alone, also when it is the only idle one and long
// idle; a second editor run waits for it. Other commands get other sessions.
TEST(MySqlPool, TheEditorsSessionServesTheEditorAlone) {
  MySqlPoolSettings s;
  // Leaves room for the editor's session and one other, so the limit is reached as soon as both
  // are lent.
  s.max_sessions = 2;
  s.idle_timeout = std::chrono::milliseconds(50);
  s.acquire_timeout = std::chrono::milliseconds(300);
  auto pool = open_pool(s);
  ASSERT_TRUE(pool);
  std::int64_t editor_id;
  {
    auto editor = pool->acquire_editor();
    ASSERT_TRUE(editor) << editor.error();
    editor_id = editor->server_id();
    // A user variable lives and dies with its session, so reading it later proves that the same
    // session came back and was not reset.
    ASSERT_EQ(mysql_query(editor->get(), "SET @kept = 'yes'"), 0);
    auto other = pool->acquire();
    ASSERT_TRUE(other) << other.error();
  }
  EXPECT_EQ(pool->open_sessions(), 2u);
  // Past the idle time the other session is closed, the editor's is kept.
  EXPECT_TRUE(eventually([&] { return pool->open_sessions() == 1; }));
  {
    // Only the editor's session is idle now. The pool opens a second one rather than lend it.
    auto other = pool->acquire();
    ASSERT_TRUE(other) << other.error();
    EXPECT_NE(other->server_id(), editor_id);
    auto editor = pool->acquire_editor();
    ASSERT_TRUE(editor) << editor.error();
    EXPECT_EQ(editor->server_id(), editor_id);
    EXPECT_EQ(mysql_scalar(editor->get(), "SELECT @kept"), "yes");
    // With both out, a second editor run and another command wait, here past their time-out.
    auto late = pool->acquire_editor();
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "timed out waiting for a free connection of the pool");
    // The other session is lent as well and the limit is 2, so this request also fails after its
    // 300 milliseconds.
    EXPECT_FALSE(pool->acquire());
  }
  EXPECT_EQ(pool->acquire_editor()->server_id(), editor_id);
}

// Only the editor's session keeps a transaction between commands: another command's session
// handed back inside one is closed, which rolls it back, and the editor's state is reported.
TEST(MySqlPool, OnlyTheEditorsSessionKeepsATransaction) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  MySqlServer my;
  auto admin = open_mysql_session(my.options(), std::chrono::seconds(10));
  ASSERT_TRUE(admin);
  // InnoDB is named because the test needs a table whose changes can be rolled back.
  ASSERT_EQ(mysql_query(admin->get(),
                        "CREATE TABLE IF NOT EXISTS pool_kept_transaction (a INT) ENGINE=InnoDB"),
            0);
  // Clears rows left by a run that ended before its DROP.
  ASSERT_EQ(mysql_query(admin->get(), "DELETE FROM pool_kept_transaction"), 0);
  {
    auto other = pool->acquire();
    ASSERT_TRUE(other);
    ASSERT_EQ(mysql_query(other->get(), "BEGIN"), 0);
    ASSERT_EQ(mysql_query(other->get(), "INSERT INTO pool_kept_transaction VALUES (1)"), 0);
  }
  // The session was closed on return instead of going back to the idle ones; no other had been
  // opened.
  EXPECT_EQ(pool->open_sessions(), 0u);
  EXPECT_FALSE(pool->editor_in_transaction());
  {
    auto editor = pool->acquire_editor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(mysql_query(editor->get(), "BEGIN"), 0);
    ASSERT_EQ(mysql_query(editor->get(), "INSERT INTO pool_kept_transaction VALUES (2)"), 0);
  }
  EXPECT_TRUE(pool->editor_in_transaction());
  // The editor's session came back with its transaction open and was kept, so the next block can
  // commit it.
  EXPECT_EQ(pool->open_sessions(), 1u);
  {
    auto editor = pool->acquire_editor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(mysql_query(editor->get(), "COMMIT"), 0);
  }
  EXPECT_FALSE(pool->editor_in_transaction());
  // Row 1 was rolled back with its closed session and row 2 was committed through a later lease,
  // so the administrator's session sees only 2.
  EXPECT_EQ(mysql_scalar(admin->get(), "SELECT GROUP_CONCAT(a) FROM pool_kept_transaction"), "2");
  ASSERT_EQ(mysql_query(admin->get(), "DROP TABLE pool_kept_transaction"), 0);
}

}  // namespace
}  // namespace marovent::db
