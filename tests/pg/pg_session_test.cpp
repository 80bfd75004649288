/*
 * Checks how a PostgreSQL session ends, is interrupted or fails to start, and what it prints and
 * reports then. Most tests use two sessions: one under test and an admin one that terminates it or
 * watches it in pg_stat_activity. Server-side changes arrive with a delay, so the tests poll for
 * them before going on. The connect tests instead create the trouble locally, with a mute
 * listening socket or a shortage of file descriptors.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <vector>

#include "../support/eventually.hpp"
#include "drivers/pg/connect.hpp"
#include "pg_server.hpp"

namespace marovent::db {
namespace {

using testing_env::pg_scalar;
using testing_env::PgServer;

// Failure is recorded and null returned, because the ASSERT macros work only in functions
// returning void.
std::shared_ptr<PgLive> open(const PgServer& pg) {
  auto live = connect_pg_with(pg.settings(), nullptr);
  if (!live) ADD_FAILURE() << live.error().message;
  return live ? *live : nullptr;
}

using test_support::eventually;

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

TEST(PgSession, TerminatedBackendIsReportedOnceAndLaterRequestsFailPlainly) {
  PgServer pg;
  auto victim = open(pg);
  auto admin = open(pg);
  ASSERT_TRUE(victim && admin);
  std::string pid;
  {
    auto s = victim->lock();
    pid = pg_scalar(s.conn(), "SELECT pg_backend_pid()");
  }

  testing::internal::CaptureStderr();
  {
    auto s = admin->lock();
    EXPECT_EQ(pg_scalar(s.conn(), ("SELECT pg_terminate_backend(" + pid + ")").c_str()), "t");
  }
  // Waiting here without sending a request lets the session notice its end by itself, so the next
  // request meets a connection already known to be down.
  EXPECT_TRUE(eventually([&] { return victim->failed(); }));
  Result<void> next;
  {
    auto s = victim->lock();
    next = pg_select_one(s.conn());
  }
  {
    auto s = victim->lock();
    EXPECT_FALSE(pg_select_one(s.conn()));
  }
  // Capture ends only after both later requests, so a second report caused by either would be
  // counted below.
  std::string err = testing::internal::GetCapturedStderr();

  ASSERT_FALSE(next);
  EXPECT_EQ(next.error(), "no connection to the server");
  EXPECT_EQ(count(err, "PostgreSQL connection error: "), 1u) << err;
  EXPECT_EQ(count(err, "\n"), 1u) << err;
  EXPECT_NE(err.find("terminating connection due to administrator command"), std::string::npos)
      << err;
}

TEST(PgSession, ReleasingASessionEndsItQuietly) {
  PgServer pg;
  auto admin = open(pg);
  auto live = open(pg);
  ASSERT_TRUE(live && admin);
  std::string pid;
  {
    auto s = live->lock();
    pid = pg_scalar(s.conn(), "SELECT pg_backend_pid()");
  }
  testing::internal::CaptureStderr();
  live.reset();
  auto s = admin->lock();
  std::string query = "SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid;
  // The server removes the backend a little after the client has gone, so the count is polled.
  EXPECT_TRUE(eventually([&] { return pg_scalar(s.conn(), query.c_str()) == "0"; }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PgSession, CancelInterruptsARunningStatementFromOutsideItsLock) {
  PgServer pg;
  auto live = open(pg);
  ASSERT_TRUE(live);
  // Taken before the other thread starts, since that thread holds the lock for as long as its
  // statement runs.
  auto cancel = live->cancel_data();
  std::string pid;
  {
    auto s = live->lock();
    pid = pg_scalar(s.conn(), "SELECT pg_backend_pid()");
  }
  auto running = std::async(std::launch::async, [&] {
    auto s = live->lock();
    PgResultPtr r(PQexec(s.conn(), "SELECT pg_sleep(600)"));
    // The field is null when the statement did not fail, and a std::string must not be built from
    // null.
    const char* sqlstate = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    return std::string(sqlstate ? sqlstate : "");
  });
  auto admin = open(pg);
  auto s = admin->lock();
  // PostgreSQL ignores a cancel that reaches an idle backend, so one sent before the sleep is
  // active would be lost and the sleep would run on.
  EXPECT_TRUE(eventually([&] {
    // This session's sleep alone: another test process may sleep on the same server.
    return pg_scalar(s.conn(), ("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid +
                                " AND query = 'SELECT pg_sleep(600)' AND state = 'active'")
                                   .c_str()) == "1";
  }));
  EXPECT_TRUE(cancel.cancel());
  EXPECT_EQ(test_support::reply_within(running, "the cancelled statement"),
            "57014");  // query_canceled
  // The cancel ends the statement, not the session: the lock is free again and queries still work.
  auto after = live->lock();
  EXPECT_TRUE(pg_select_one(after.conn()));
}

// A server that accepts the connection and never answers the start-up message.
TEST(PgConnect, ASilentServerEndsTheAttemptAtTheTimeOut) {
  // The kernel completes the TCP handshake for a listening socket even if accept is never called,
  // so the client connects and then waits for an answer.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  // The port was left at zero, so bind picked a free one; getsockname tells which.
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  PgSettings s;
  s.host = "127.0.0.1";
  s.port = ntohs(address.sin_port);
  s.user = "nobody";
  s.connect_timeout_seconds = 2;
  auto started = std::chrono::steady_clock::now();
  auto live = connect_pg_with(s, nullptr);
  auto took = std::chrono::steady_clock::now() - started;
  ::close(listener);
  ASSERT_FALSE(live);
  EXPECT_EQ(live.error().message, "connection to server at \"127.0.0.1\", port " +
                                      std::to_string(s.port) + " failed: timeout expired");
  // The message was made on the client's side; the server never said anything.
  EXPECT_FALSE(live.error().server_report);
  EXPECT_GE(took, std::chrono::seconds(2));
}

// Leaves this process exactly `spare` free descriptors until dropped: the limit is lowered to
// just above the highest open one and every free number below it is taken.
class DescriptorsTaken {
 public:
  // With 9 as the highest open descriptor and one spare, the limit becomes 11, so numbers 0 to 10
  // are allowed. The loop opens files until none is left, filling gaps below 9 as well, and then
  // closes one again.
  explicit DescriptorsTaken(int spare) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1 + spare);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
    for (int i = 0; i < spare && !taken_.empty(); ++i) {
      ::close(taken_.back());
      taken_.pop_back();
    }
  }
  ~DescriptorsTaken() {
    for (int fd : taken_) ::close(fd);
    // An unprivileged process may raise its soft limit up to the hard one, which was never
    // lowered, so this restores it.
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

TEST(PgSession, AWatcherThatCannotBeSetUpFailsTheConnect) {
  PgServer pg;
  // decltype does not evaluate the call, so this only names the result type and opens no
  // connection. The variable has to outlive the shortage so that the checks run with descriptors
  // available again.
  decltype(connect_pg_with(pg.settings(), nullptr)) live;
  {
    DescriptorsTaken one_left(1);  // for the session's socket, none for the watcher
    live = connect_pg_with(pg.settings(), nullptr);
  }
  if (live) {
    // A session whose watcher cannot be woken cannot be closed either: keep it, do not hang.
    new std::shared_ptr<PgLive>(*live);
    FAIL() << "connected without a watcher";
  }
  // Naming the watcher shows that the session's socket got the one free descriptor and the failure
  // came after it.
  EXPECT_EQ(live.error().message, "failed to watch the PostgreSQL connection: Too many open files");
}

}  // namespace
}  // namespace marovent::db
