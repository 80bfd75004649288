#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../support/eventually.hpp"
#include "drivers/pg/live_pool.hpp"
#include "fixture_db.hpp"

namespace marovent::db {
namespace {

using testing_env::pg_open;
using testing_env::pg_run_script;
using testing_env::pg_scalar;
using testing_env::PgServer;

using test_support::eventually;

std::shared_ptr<PgLivePool> open_pool(PgSettings settings = PgServer().settings(),
                                      PgPoolSettings pool = {}) {
  auto editor = connect_pg_with(settings, nullptr);
  if (!editor) {
    ADD_FAILURE() << editor.error().message;
    return nullptr;
  }
  return PgLivePool::start(std::move(*editor), std::move(settings), nullptr, pool);
}

std::string pid_of(const PgLivePool::Lease& lease) {
  return pg_scalar(lease.session().conn(), "SELECT pg_backend_pid()");
}

// The backends among `pids` that the server still has.
int alive(const std::set<std::string>& pids) {
  PgServer pg;
  auto admin = pg_open(pg, pg.database);
  int n = 0;
  for (const auto& pid : pids)
    n += pg_scalar(admin.get(),
                   ("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid).c_str()) == "1";
  return n;
}

TEST(PgLivePool, OtherCommandsShareAtMostThreeSessionsBesideTheEditors) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->open_others(), 0u);  // opened on first need
  std::string editor_pid;
  {
    auto editor = pool->editor();
    EXPECT_TRUE(editor.is_editor());
    editor_pid = pid_of(editor);
  }
  std::vector<PgLivePool::Lease> held;
  std::set<std::string> pids;
  for (int i = 0; i < 3; ++i) {
    held.push_back(pool->acquire());
    EXPECT_FALSE(held.back().is_editor());
    pids.insert(pid_of(held.back()));
  }
  EXPECT_EQ(pids.size(), 3u);
  EXPECT_FALSE(pids.contains(editor_pid));
  EXPECT_EQ(pool->open_others(), 3u);

  // A fourth command waits for one of them, not for the editor's session.
  std::atomic<bool> served{false};
  std::string fourth_pid;
  std::thread fourth([&] {
    auto lease = pool->acquire();
    fourth_pid = pid_of(lease);
    served = true;
  });
  ASSERT_TRUE(eventually([&] { return pool->waiting() == 1; }));
  EXPECT_FALSE(served);
  std::string freed = pid_of(held.back());
  held.pop_back();
  fourth.join();
  EXPECT_EQ(fourth_pid, freed);
  EXPECT_EQ(pool->open_others(), 3u);
}

// Sessions for a share of a command's work come only when free at once: never the editor's,
// never a wait, none ahead of a waiting command, at most max_helpers of them out; while they are
// out, commands still get their max_others sessions beside them.
TEST(PgLivePool, HelperSessionsComeOnlyWhenFreeAndLeaveOthersTheirShare) {
  auto pool = open_pool(PgServer().settings(), {.max_others = 2, .max_helpers = 3});
  ASSERT_TRUE(pool);
  std::set<std::string> pids{pid_of(pool->editor())};
  auto first = pool->acquire();
  pids.insert(pid_of(first));
  std::vector<PgLivePool::Lease> helpers;
  auto help = [&] {
    auto helper = pool->try_acquire();
    if (!helper) return false;
    EXPECT_FALSE(helper->is_editor());
    pids.insert(pid_of(*helper));
    helpers.push_back(std::move(*helper));
    return true;
  };
  ASSERT_TRUE(help());
  ASSERT_TRUE(help());
  auto second = pool->acquire();
  EXPECT_FALSE(second.is_editor());
  pids.insert(pid_of(second));
  EXPECT_EQ(pids.size(), 5u);
  EXPECT_EQ(pool->open_others(), 4u);

  // Both commands' sessions are out: a third command waits, and no helper goes ahead of it.
  std::string third_pid;
  std::thread third([&] { third_pid = pid_of(pool->acquire()); });
  ASSERT_TRUE(eventually([&] { return pool->waiting() == 1; }));
  EXPECT_FALSE(pool->try_acquire());
  const std::string freed = pid_of(helpers.back());
  helpers.pop_back();
  third.join();
  EXPECT_EQ(third_pid, freed);

  // Without a waiting command: the idle one, then a new one, then no more than max_helpers.
  EXPECT_TRUE(help());
  EXPECT_TRUE(help());
  EXPECT_FALSE(help());
  EXPECT_EQ(pids.size(), 6u);
  EXPECT_EQ(pool->open_others(), 5u);
}

// The session handed back last is handed out next: its caches are the warm ones.
TEST(PgLivePool, TheSessionHandedBackLastServesTheNextCommand) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  std::string first, second;
  {
    auto a = pool->acquire();
    auto b = pool->acquire();
    first = pid_of(a);
    second = pid_of(b);
    // b goes back first, a last.
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pid_of(pool->acquire()), first);
}

// Only the editor's session keeps a transaction between commands: another session handed back
// inside one is closed, which rolls it back, and the editor's state is what the sessions report.
TEST(PgLivePool, OnlyTheEditorsSessionKeepsATransaction) {
  PgServer pg;
  auto admin = pg_open(pg, pg.database);
  ASSERT_EQ(pg_run_script(admin.get(),
                          "DROP TABLE IF EXISTS pg_pool_kept; "
                          "CREATE TABLE pg_pool_kept (v int)"),
            "");
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  std::string left_open;
  {
    auto other = pool->acquire();
    left_open = pid_of(other);
    ASSERT_EQ(pg_run_script(other.session().conn(), "BEGIN; INSERT INTO pg_pool_kept VALUES (1)"),
              "");
    EXPECT_FALSE(other.session().user_transaction_open());
  }
  EXPECT_EQ(alive({left_open}), 0) << "closed";
  EXPECT_EQ(pg_scalar(admin.get(), "SELECT count(*) FROM pg_pool_kept"), "0");
  EXPECT_EQ(pool->open_others(), 0u);

  EXPECT_FALSE(pool->editor_in_transaction());
  {
    auto editor = pool->editor();
    ASSERT_EQ(pg_run_script(editor.session().conn(), "BEGIN; INSERT INTO pg_pool_kept VALUES (2)"),
              "");
  }
  EXPECT_TRUE(pool->editor_in_transaction());
  EXPECT_TRUE(pool->acquire().session().user_transaction_open());
  {
    auto editor = pool->editor();
    EXPECT_TRUE(editor.session().user_transaction_open());
    // A failed transaction is still the user's to end.
    pg_run_script(editor.session().conn(), "SELECT 1/0");
  }
  EXPECT_TRUE(pool->acquire().session().user_transaction_open());
  {
    auto editor = pool->editor();
    ASSERT_EQ(pg_run_script(editor.session().conn(), "ROLLBACK"), "");
  }
  EXPECT_FALSE(pool->editor_in_transaction());
  EXPECT_FALSE(pool->acquire().session().user_transaction_open());
  ASSERT_EQ(pg_run_script(admin.get(), "DROP TABLE pg_pool_kept"), "");
}

// A session the server ended while idle is dropped quietly and another one opened; only the
// editor's session prints its failure.
TEST(PgLivePool, ASessionTheServerEndedIsReplacedWithoutAWord) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  std::string gone = pid_of(pool->acquire());
  PgServer pg;
  auto admin = pg_open(pg, pg.database);
  testing::internal::CaptureStderr();
  pg_scalar(admin.get(), ("SELECT pg_terminate_backend(" + gone + ")").c_str());
  // A command that meets the session before its watcher saw the end fails as it would on a
  // connection of one session; from then on commands get a new session.
  std::string now;
  EXPECT_TRUE(eventually([&] {
    now = pid_of(pool->acquire());
    return now.rfind("error", 0) != 0;
  }));
  EXPECT_NE(now, gone);
  EXPECT_EQ(pool->open_others(), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(pool->failed());
}

// A server that refuses another session leaves the command on the editor's session, without a
// word, and the pool does not ask again at once.
TEST(PgLivePool, ARefusedSessionFallsBackToTheEditors) {
  PgServer pg;
  auto admin = pg_open(pg, pg.database);
  ASSERT_EQ(
      pg_run_script(admin.get(),
                    "DROP ROLE IF EXISTS pool_limited_role; CREATE ROLE pool_limited_role LOGIN "
                    "PASSWORD 'limited' CONNECTION LIMIT 1"),
      "");
  auto settings = pg.settings();
  settings.user = "pool_limited_role";
  settings.password = "limited";
  {
    auto pool = open_pool(settings);
    ASSERT_TRUE(pool);
    std::string editor_pid = pid_of(pool->editor());
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
      auto lease = pool->acquire();
      EXPECT_TRUE(lease.is_editor());
      EXPECT_EQ(pid_of(lease), editor_pid);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pool->open_others(), 0u);
    EXPECT_FALSE(pool->failed());
  }
  ASSERT_TRUE(eventually([&] {
    return pg_scalar(admin.get(),
                     "SELECT count(*) FROM pg_stat_activity WHERE usename = 'pool_limited_role'") ==
           "0";
  }));
  ASSERT_EQ(pg_run_script(admin.get(), "DROP ROLE pool_limited_role"), "");
}

TEST(PgLivePool, WithoutOtherSessionsEveryCommandRunsOnTheEditors) {
  auto pool = open_pool(PgServer().settings(), {.max_others = 0});
  ASSERT_TRUE(pool);
  std::string editor_pid = pid_of(pool->editor());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pid_of(pool->acquire()), editor_pid);
  EXPECT_EQ(pool->open_others(), 0u);
}

// Dropping the connection closes the editor's session and every other one, once the last
// command on it has ended.
TEST(PgLivePool, DroppingTheConnectionClosesAllItsSessions) {
  auto pool = open_pool();
  ASSERT_TRUE(pool);
  std::set<std::string> pids{pid_of(pool->editor())};
  auto busy = pool->acquire();
  pids.insert(pid_of(busy));
  {
    auto a = pool->acquire();
    auto b = pool->acquire();
    pids.insert(pid_of(a));
    pids.insert(pid_of(b));
  }
  ASSERT_EQ(pids.size(), 4u);
  ASSERT_EQ(alive(pids), 4);
  pool.reset();
  { auto ending = std::move(busy); }
  EXPECT_TRUE(eventually([&] { return alive(pids) == 0; }));
}

}  // namespace
}  // namespace marovent::db
