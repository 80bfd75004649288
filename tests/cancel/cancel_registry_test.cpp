/*
 * Tests the two ways a cancel finds its target. One is a handle stored under a connection id, to
 * which a RunningMySqlSession adds its session id for as long as it lives; the other is a
 * RunningQuery, which cancel_runs reaches once it holds a handle. Runs end when their objects are
 * destroyed, so the inner scopes and resets are part of what is tested. The MySQL and PostgreSQL
 * handles are plain values, while the SQLite ones come from a live connection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "../support/live_sqlite.hpp"
#include "cancel/cancel_registry.hpp"
#include "cancel/running_mysql_session.hpp"
#include "cancel/running_query.hpp"

namespace marovent {
namespace {

// No entry gives nullopt, and an entry without runs gives an empty list, so the tests can tell the
// two apart. A handle of another kind makes std::get throw.
std::optional<std::vector<std::int64_t>> running(const CancelRegistry& registry,
                                                 const std::string& id) {
  auto handle = registry.get(id);
  if (!handle) return std::nullopt;
  return std::get<db::MySqlCancelData>(*handle).running;
}

using Ids = std::vector<std::int64_t>;

TEST(CancelRegistry, GetHandsOutACopyThatOutlivesTheEntryAndTheConnection) {
  CancelRegistry registry;
  auto live = test_support::live_sqlite();
  registry.set("A", live->connection.interrupt_handle());
  auto copy = registry.get("A");
  ASSERT_TRUE(copy);
  registry.remove("A");
  EXPECT_FALSE(registry.get("A"));
  // This refers into the copy, as the registry's own entry is already gone.
  auto& interrupt = std::get<db::SqliteInterrupt>(*copy);
  EXPECT_TRUE(interrupt.is_live());
  live.reset();
  EXPECT_FALSE(interrupt.is_live());
  // The connection no longer exists, and the call must still return normally.
  interrupt.interrupt();
}

TEST(CancelRegistry, SetReplacesTheEarlierHandle) {
  CancelRegistry registry;
  registry.set("A", db::PgCancelData{});
  registry.set("A", db::MySqlCancelData{.running = {4}});
  EXPECT_EQ(running(registry, "A"), Ids{4});
}

TEST(CancelRegistry, RunningSessionsOverlapAndEachLeavesOnlyItsOwnEntry) {
  CancelRegistry registry;
  registry.set("my", db::MySqlCancelData{});
  // Held in an optional so that it can be ended by hand, after the runs that started later.
  std::optional<RunningMySqlSession> script(std::in_place, registry, "my", 42);
  {
    RunningMySqlSession export_run(registry, "my", 43);
    EXPECT_EQ(running(registry, "my"), (Ids{42, 43}));
  }
  EXPECT_EQ(running(registry, "my"), Ids{42});
  {
    // Two runs whose ids could not be read: the first to end takes one of the two entries.
    RunningMySqlSession a(registry, "my", -1);
    {
      RunningMySqlSession b(registry, "my", -1);
      EXPECT_EQ(running(registry, "my"), (Ids{42, -1, -1}));
    }
    EXPECT_EQ(running(registry, "my"), (Ids{42, -1}));
  }
  script.reset();
  // The entry itself stays, with an empty list, after its last run ends.
  EXPECT_EQ(running(registry, "my"), Ids{});
}

TEST(CancelRegistry, RunningSessionsTouchOnlyMysqlHandlesThatExist) {
  CancelRegistry registry;
  auto live = test_support::live_sqlite();
  registry.set("pg", db::PgCancelData{});
  registry.set("lite", live->connection.interrupt_handle());
  // Each pass creates and destroys a run, so both its start and its end meet a handle that is not
  // MySQL's, or none.
  for (auto id : {"pg", "lite", "unknown"}) {
    RunningMySqlSession run(registry, id, 7);
  }
  EXPECT_TRUE(std::holds_alternative<db::PgCancelData>(*registry.get("pg")));
  EXPECT_TRUE(std::holds_alternative<db::SqliteInterrupt>(*registry.get("lite")));
  EXPECT_FALSE(registry.get("unknown"));

  // A reconnect replaces the handle while a run holds its entry; that run's end leaves the new
  // handle as it was.
  registry.set("my", db::MySqlCancelData{});
  {
    RunningMySqlSession old_run(registry, "my", 5);
    // The new list does not hold 5, so the end of the old run has nothing to take out and 9 stays.
    registry.set("my", db::MySqlCancelData{.running = {9}});
  }
  EXPECT_EQ(running(registry, "my"), Ids{9});
  {
    RunningMySqlSession run(registry, "my", 6);
    // The run ends after its entry was removed, and must not bring the entry back.
    registry.remove("my");
  }
  EXPECT_FALSE(registry.get("my"));
}

// The server session ids of the MySQL/MariaDB runs a cancel signalled.
Ids killed(CancelRegistry& registry, const std::string& connection,
           const std::optional<std::string>& run) {
  Ids ids;
  registry.cancel_runs(connection, run, [&](const CancelHandle& target) {
    for (auto id : std::get<db::MySqlCancelData>(target).running) ids.push_back(id);
  });
  // Sorted so that the tests do not depend on the order in which the runs are visited.
  std::ranges::sort(ids);
  return ids;
}

TEST(CancelRegistry, ACancelReachesTheNamedRunsThatHoldASessionOnly) {
  CancelRegistry registry;
  RunningQuery script(registry, "my", "editor");
  RunningQuery export_run(registry, "my", "export");
  RunningQuery unnamed(registry, "my", std::nullopt);
  RunningQuery elsewhere(registry, "other", "export");
  RunningQuery waiting(registry, "my", "queued");  // never holds a session
  // Being constructed only makes a run known under its name; a cancel has something to signal once
  // the run holds a handle.
  script.hold(db::MySqlCancelData{.running = {1}});
  export_run.hold(db::MySqlCancelData{.running = {2}});
  unnamed.hold(db::MySqlCancelData{.running = {3}});
  elsewhere.hold(db::MySqlCancelData{.running = {4}});

  struct Case {
    const char* connection;
    std::optional<std::string> run;
    Ids reached;
  };
  // The cases share the same runs, so the last one also shows that a run cancelled by name before,
  // "export", is reached again by a cancel without a name. That cancel takes in the unnamed run
  // too, but not the one on the other connection.
  const Case cases[] = {{"my", "queued", {}},     {"my", "nobody", {}},
                        {"nobody", "export", {}}, {"other", "export", {4}},
                        {"my", "export", {2}},    {"my", std::nullopt, {1, 2, 3}}};
  for (const auto& c : cases)
    EXPECT_EQ(killed(registry, c.connection, c.run), c.reached)
        << c.connection << " " << c.run.value_or("(all)");
  EXPECT_TRUE(script.cancelled() && export_run.cancelled() && unnamed.cancelled());
  // Both its own name and the cancel of the whole connection covered this run, yet without a
  // session it was neither signalled nor marked.
  EXPECT_FALSE(waiting.cancelled());
}

TEST(CancelRegistry, ARunThatEndedIsNoLongerReached) {
  CancelRegistry registry;
  {
    RunningQuery run(registry, "my", "editor");
    run.hold(db::MySqlCancelData{.running = {1}});
    RunningQuery other(registry, "my", "editor-2");
    other.hold(db::MySqlCancelData{.running = {2}});
    EXPECT_EQ(killed(registry, "my", "editor-2"), Ids{2});
    // A cancel of "editor-2" must not touch "editor", though one name begins with the other.
    EXPECT_FALSE(run.cancelled());
  }
  // A cancel without a name would reach whatever is left on the connection, so an empty result
  // shows that both runs are gone.
  EXPECT_EQ(killed(registry, "my", std::nullopt), Ids{});
}

}  // namespace
}  // namespace marovent
