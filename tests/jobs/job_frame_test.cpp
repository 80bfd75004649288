/*
 * Starts background jobs through the job frame and checks what the application hears of them: one
 * "backup-progress" event for a job that ends, and a plain command error when the catalog cannot
 * be read. Fixture tests save connections, hand bodies to start_job, and read the events the
 * windowless application recorded. The shared executor runs the bodies, so events_after, which
 * stops it, has to come after a test's last start. The other tests check the payload's form, the
 * reading of option records, and the ending of running children at exit.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>

#include "../support/app_fixture.hpp"
#include "../support/eventually.hpp"
#include "commands/jobs/job_frame.hpp"
#include "runtime/executor.hpp"
#include "store/connections.hpp"
#include "util/child_process.hpp"
#include "util/uuid.hpp"

namespace {

using marovent::Json;
using marovent::commands::JobOutcome;

// Hands job bodies straight to the frame instead of going through a command, so a test decides
// when and how a job ends.
class JobFrame : public AppTest {
 protected:
  // Returns the new connection's id, or an empty string after recording a failure. Names under
  // ".invalid" are reserved and do not resolve, which is enough here: the tests look the record up
  // and do not connect.
  std::string save(const std::string& name) {
    auto created = call("create_connection", {{"input",
                                               {{"name", name},
                                                {"db_type", "postgresql"},
                                                {"host", "db.invalid"},
                                                {"port", 5432},
                                                {"tag_ids", Json::array()}}}});
    EXPECT_TRUE(created) << created.error();
    return created ? (*created)["id"].get<std::string>() : "";
  }
  // The reply is a JSON string with the job's id, and it comes back while the body may still be
  // running.
  std::string start(marovent::commands::JobBody body) {
    return marovent::commands::start_job(app, std::move(body)).get<std::string>();
  }
  // Checks the count twice: once when `count` events have arrived, and again after the executor
  // has stopped. A job that sent a second event would pass the first check and fail the second.
  std::vector<marovent::HeadlessApp::Event> events_after(std::size_t count) {
    auto events = app.wait_for_events(count);
    EXPECT_EQ(events.size(), count);
    // Nothing more arrives once every job has ended.
    marovent::runtime::Executor::shared().stop();
    EXPECT_EQ(app.events().size(), count);
    return app.events();
  }
};

TEST(BackupProgressPayload, HasAllFiveKeysInOrder) {
  using marovent::commands::backup_progress_payload;
  // Comparing the dumped text makes the key order and the explicit nulls part of the check, which
  // comparing Json values by key would not.
  EXPECT_EQ(
      backup_progress_payload("j1", JobOutcome{}).dump(),
      R"({"job_id":"j1","status":"completed","progress":1.0,"output_line":null,"error":null})");
  // An empty failure text stays "" and does not become null, because null is what a completed job
  // has there.
  EXPECT_EQ(backup_progress_payload("j2", marovent::fail("")).dump(),
            R"({"job_id":"j2","status":"failed","progress":null,"output_line":null,"error":""})");
  EXPECT_EQ(backup_progress_payload("j3", marovent::fail("boom"))["error"], "boom");
  // A completed job's note is its output line; a failed job has none.
  EXPECT_EQ(backup_progress_payload("j4", JobOutcome{}, "left out")["output_line"], "left out");
  EXPECT_TRUE(
      backup_progress_payload("j5", marovent::fail("x"), "left out")["output_line"].is_null());
}

TEST_F(JobFrame, TwoJobsHaveTwoIdsAndOneEventEach) {
  std::promise<void> release;
  // A shared future can be copied along with the body that captures it; a plain future can only be
  // moved.
  auto released = release.get_future().share();
  std::string first = start([released]() -> JobOutcome {
    released.wait();
    return {};
  });
  std::string second = start([]() -> JobOutcome { return marovent::fail("second failed"); });
  EXPECT_TRUE(marovent::is_uuid_v4_text(first)) << first;
  EXPECT_TRUE(marovent::is_uuid_v4_text(second)) << second;
  EXPECT_NE(first, second);
  // The second ends while the first still runs: events arrive in the order the jobs end.
  auto events = app.wait_for_events(1);
  // If this fails, the test returns early and destroying `release` also makes the future ready, so
  // the first body's wait still ends.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["job_id"], second);
  release.set_value();
  // Has to follow set_value: the first job's event, the second of the two, cannot come before its
  // body is released.
  events = events_after(2);
  EXPECT_EQ(events[0].name, "backup-progress");
  EXPECT_EQ(events[0].payload["status"], "failed");
  EXPECT_EQ(events[0].payload["error"], "second failed");
  EXPECT_EQ(events[1].name, "backup-progress");
  EXPECT_EQ(events[1].payload["job_id"], first);
  EXPECT_EQ(events[1].payload["status"], "completed");
}

// An exception from a body becomes that job's failure: what() follows "job failed: ", and a thrown
// value that is no std::exception, such as 42, gives "unknown error".
TEST_F(JobFrame, ABodyThatThrowsEndsWithOneFailedEvent) {
  std::string standard = start([]() -> JobOutcome { throw std::runtime_error("out of range"); });
  std::string other = start([]() -> JobOutcome { throw 42; });
  auto events = events_after(2);
  // The two jobs may end in either order, so the id decides which text to expect.
  for (const auto& event : events) {
    EXPECT_EQ(event.payload["status"], "failed");
    if (event.payload["job_id"] == standard)
      EXPECT_EQ(event.payload["error"], "job failed: out of range");
    else
      EXPECT_EQ(event.payload["error"], "job failed: unknown error");
  }
  // Two events with one id would mean that one job reported twice and the other not at all.
  EXPECT_NE(events[0].payload["job_id"], events[1].payload["job_id"]);
  (void)other;
}

TEST_F(JobFrame, ConnectionsAreFoundByExactId) {
  using marovent::commands::find_job_connection;
  using marovent::commands::find_sync_connections;
  std::string id = save("one");
  auto found = find_job_connection(*state, id);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->name, "one");

  std::string upper = id;
  // The cast keeps toupper defined for a char with a negative value. The result differs from the
  // id in letter case alone, so a lookup that ignored case would find it.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string source, target, error;
  };
  // In the first case both ids are unknown and the error names the source, so the source is looked
  // up first.
  const Case cases[] = {
      {"nope", "nada", "Source connection not found: nope"},
      {id, "nada", "Target connection not found: nada"},
      {upper, id, "Source connection not found: " + upper},
  };
  EXPECT_EQ(find_job_connection(*state, "nope").error(), "Connection not found: nope");
  for (const auto& c : cases) {
    marovent::SyncOptions options;
    options.source_connection_id = c.source;
    options.target_connection_id = c.target;
    auto pair = find_sync_connections(*state, options);
    ASSERT_FALSE(pair) << c.source;
    EXPECT_EQ(pair.error(), c.error);
  }
  // The frame lets the same connection be both sides; engines decide what that means.
  marovent::SyncOptions same;
  same.source_connection_id = same.target_connection_id = id;
  EXPECT_TRUE(find_sync_connections(*state, same));
}

// Each job command with valid arguments on the connection `id` (both sides for a copy).
std::vector<std::pair<std::string, Json>> every_job_command(const std::string& id) {
  // The sync commands carry both ids inside the options; the others carry one id beside them. The
  // list is written by hand, so a new job command is covered once it is added here.
  Json sync = {{"options", {{"sourceConnectionId", id}, {"targetConnectionId", id}}}};
  auto on = [&](Json options) { return Json{{"connectionId", id}, {"options", options}}; };
  return {
      {"sqlite_sync", sync},
      {"sqlite_restore", on({{"filePath", "x"}, {"clean", false}})},
      {"sqlite_dump", on({{"filePath", "x"}})},
      {"mysql_sync", sync},
      {"mysql_restore", on({{"database", "d"}, {"filePath", "x"}, {"clean", false}})},
      {"mysql_dump", on({{"database", "d"},
                         {"filePath", "x"},
                         {"singleTransaction", true},
                         {"noData", false},
                         {"routines", false},
                         {"triggers", false},
                         {"events", false}})},
      {"db_sync", sync},
      {"pg_restore", on({{"format", "plain"}, {"filePath", "x"}, {"clean", false}})},
      {"pg_dump", on({{"format", "plain"}, {"filePath", "x"}, {"noOwner", false}})},
  };
}

// A catalog that cannot be read fails every job command at once with its own text; no job
// starts and no event follows.
TEST_F(JobFrame, ACatalogThatCannotBeReadFailsEveryJobCommand) {
  // Must come before the rename below, which takes away the table that a saved connection goes
  // into.
  std::string id = save("one");
  std::string unreadable;
  {
    // The inner scope gives the lock back before the commands run, since they need the same store.
    auto store = state->store.lock();
    ASSERT_TRUE(store);
    auto renamed = (*store)->with_connection([](marovent::db::SqliteConnection& db) {
      return db.execute("ALTER TABLE connections RENAME TO connections_gone");
    });
    ASSERT_TRUE(renamed) << renamed.error();
    // The expected text is taken from the catalog's own reader, so the test does not depend on
    // SQLite's wording.
    auto read = marovent::catalog::get_connections(**store);
    ASSERT_FALSE(read);
    unreadable = read.error();
  }
  for (const auto& [command, args] : every_job_command(id)) {
    auto reply = call(command, args);
    ASSERT_FALSE(reply) << command;
    EXPECT_EQ(reply.error(), unreadable) << command;
  }
  // A task that failed while holding the catalog leaves it poisoned.
  try {
    // The throw destroys the guard while the stack unwinds, which marks the lock. This comes last
    // because a poisoned lock would hide the catalog's own error.
    auto held = state->store.lock();
    throw std::runtime_error("fault inside");
  } catch (const std::runtime_error&) {
  }
  for (const auto& [command, args] : every_job_command(id)) {
    auto reply = call(command, args);
    ASSERT_FALSE(reply) << command;
    EXPECT_EQ(reply.error(), "poisoned lock: another task failed inside") << command;
  }
  // Nine commands refused twice have left no event.
  EXPECT_TRUE(app.events().empty());
}

TEST(SyncOptionsRecord, DbTypeMayBeAbsentAndTargetMayNot) {
  auto absent =
      marovent::SyncOptions::read(Json{{"sourceConnectionId", "a"}, {"targetConnectionId", "b"}});
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_EQ(absent->db_type, "postgresql");
  EXPECT_EQ(absent->schema, std::nullopt);
  // A record may also come as an array, by position; null there counts as absent, so the default
  // type applies.
  auto array = marovent::SyncOptions::read(Json::array({"a", "b", nullptr, nullptr}));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->db_type, "postgresql");
  EXPECT_EQ(marovent::SyncOptions::read(Json{{"sourceConnectionId", "a"}}).error(),
            "missing field `targetConnectionId`");
  // The positional form has to be complete: a missing third element is an error, not a default.
  EXPECT_EQ(marovent::MySqlRestoreOptions::read(Json::array({"db", "f"})).error(),
            "invalid length 2, expected struct MySqlRestoreOptions with 3 elements");
  EXPECT_EQ(marovent::BackupOptions::read(Json::object()).error(), "missing field `format`");
}

// At exit, a job whose child still runs is ended through its child and sends its event before
// the executor is joined. Run in a process of its own: closing cannot be undone.
TEST(JobFrameExit, RunningChildrenAreEndedSoJobsFinish) {
  // In this style the child process runs the test binary afresh instead of going on from a fork,
  // which would lack the executor's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        marovent::HeadlessApp app(std::nullopt);
        std::promise<void> started;
        auto running = started.get_future();
        marovent::commands::start_job(app, [&started]() -> JobOutcome {
          // Set before the child starts, so the stop may come before or after that. A child that
          // cannot start and a child that is ended both make the body fail.
          started.set_value();
          // The sleep outlasts the 60 seconds given to the executor's stop, so a child left
          // running makes this process exit with 1.
          auto child = marovent::run_child({{"sleep", "600"}, {}});
          if (!child) return marovent::fail(child.error());
          if (!child->succeeded()) return marovent::fail("sleep was ended");
          return {};
        });
        marovent::test_support::reply_within(running, "the job's start");
        marovent::commands::stop_jobs_before_exit();
        bool joined = marovent::runtime::Executor::shared().stop(std::chrono::seconds(60));
        auto events = app.events();
        bool one_failure = events.size() == 1 && events[0].payload["status"] == "failed";
        std::exit(joined && one_failure ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
