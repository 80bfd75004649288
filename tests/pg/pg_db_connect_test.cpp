/*
 * Runs the connect, refresh and disconnect commands against a running PostgreSQL server and checks
 * both their replies and the state they leave behind: the pool entry and the cancel handle kept
 * under the same connection id. Configurations start from the server's own settings, and the
 * refusal cases overwrite single fields of them. The last three tests depend on timing, so they
 * use a second connection or a held lock to bring the commands into a known order before checking
 * the outcome.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../db_unit/started_app.hpp"
#include "../support/eventually.hpp"
#include "pg_server.hpp"

namespace marovent::commands {
namespace {

using test_support::config_of;
using test_support::StartedApp;
using testing_env::pg_scalar;
using testing_env::PgServer;

Json pg_config(const PgServer& pg) {
  return Json{{"db_type", "postgresql"}, {"host", pg.host},         {"port", pg.port},
              {"username", pg.user},     {"password", pg.password}, {"database", pg.database}};
}

using test_support::eventually;

// Gives null when the id has no live handle, and std::get throws if the handle is of another
// database kind. Callers here dereference the result unchecked, so they call it only after a
// successful connect.
std::shared_ptr<db::PgLivePool> pg_live(StartedApp& app, const std::string& id) {
  auto handle = app.live(id);
  return handle ? std::get<std::shared_ptr<db::PgLivePool>>(*handle) : nullptr;
}

TEST(PgDbConnect, ConnectRefreshDisconnect) {
  StartedApp app;
  PgServer pg;
  auto& s = app.state();
  // Success is a null JSON reply; a result holding an error compares unequal to it.
  ASSERT_EQ(db_connect(s, "p1", config_of(pg_config(pg))), Json());
  EXPECT_TRUE(app.in_pool("p1"));
  auto cancel = s.cancel.get("p1");
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(std::holds_alternative<db::PgCancelData>(*cancel));
  EXPECT_EQ(refresh_connection(s, "p1"), Json());
  EXPECT_EQ(db_disconnect(s, "p1"), Json());
  EXPECT_FALSE(app.in_pool("p1"));
  EXPECT_FALSE(s.cancel.get("p1"));
}

struct Outcome {
  const char* name;
  // Laid over pg_config key by key. A null replaces the value and keeps the key, as with the
  // password in the client certificate case.
  Json changes;
  // Compared as a prefix of the error, not searched for inside it.
  std::optional<std::string> error_part;  // none: connects
};

TEST(PgDbConnect, TlsAndLoginOutcomes) {
  StartedApp app;
  PgServer pg;
  // The encrypted key case expects its whole message, which does not begin with "Connection
  // failed: " as the other refusals do.
  std::vector<Outcome> cases{
      {"require", {{"ssl_mode", "require"}}, {}},
      {"verify-full", {{"ssl_mode", "verify-full"}, {"ssl_ca_path", pg.ca_file}}, {}},
      {"verify-ca other name",
       {{"ssl_mode", "verify-ca"}, {"ssl_ca_path", pg.ca_file}, {"host", pg.other_name_host}},
       "Connection failed: "},
      {"verify-full other name",
       {{"ssl_mode", "verify-full"}, {"ssl_ca_path", pg.ca_file}, {"host", pg.other_name_host}},
       "Connection failed: "},
      {"no TLS on the server",
       {{"ssl_mode", "require"}, {"port", pg.plain_port}},
       "Connection failed: "},
      {"client certificate",
       {{"ssl_mode", "verify-full"},
        {"ssl_ca_path", pg.ca_file},
        {"ssl_cert_path", pg.client_cert},
        {"ssl_key_path", pg.client_key},
        {"username", pg.cert_user},
        {"password", nullptr}},
       {}},
      {"encrypted client key",
       {{"ssl_mode", "require"},
        {"ssl_cert_path", pg.client_cert},
        {"ssl_key_path", pg.client_key_encrypted}},
       "encrypted client keys are not supported in v1; use an unencrypted PEM key"},
      {"blank host", {{"host", "   "}}, "Connection failed: "},
  };
  for (const auto& c : cases) {
    Json cfg = pg_config(pg);
    for (const auto& [k, v] : c.changes.items()) cfg[k] = v;
    auto r = db_connect(app.state(), "p", config_of(cfg));
    if (!c.error_part) {
      EXPECT_TRUE(r) << c.name << ": " << r.error();
    } else {
      // Must stop the test here, since reading error() below is valid only when the connect
      // failed.
      ASSERT_FALSE(r) << c.name;
      EXPECT_TRUE(r.error().starts_with(*c.error_part)) << c.name << ": " << r.error();
    }
    // The cases share the id "p", so each one is disconnected before the next connects; after a
    // refused connect the reply does not matter.
    db_disconnect(app.state(), "p");
  }
}

TEST(PgDbConnect, WrongPasswordShowsNoSecret) {
  StartedApp app;
  PgServer pg;
  Json cfg = pg_config(pg);
  // The password is itself shaped like a connection parameter, so the message must hide its value
  // even in that form.
  cfg["password"] = "password=hunter2";
  auto r = db_connect(app.state(), "p", config_of(cfg));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Connection failed: ")) << r.error();
  EXPECT_NE(r.error().find("password authentication failed"), std::string::npos) << r.error();
  EXPECT_EQ(r.error().find("hunter2"), std::string::npos);
  EXPECT_FALSE(app.in_pool("p"));
  EXPECT_FALSE(app.state().cancel.get("p"));
}

// A refusal by the server shows the server's report with all its fields; where no server
// answered, the client library's own text is all there is.
TEST(PgDbConnect, FailuresShowTheServersReportWhereThereIsOne) {
  StartedApp app;
  PgServer pg;
  struct Case {
    const char* name;
    Json changes;
    // The error must begin with this, while the parts may stand anywhere after it.
    std::string start;
    std::vector<std::string> parts;
  };
  const std::string report = "Connection failed: FATAL:  ";
  std::vector<Case> cases{
      {"wrong password",
       {{"password", "not-the-password"}},
       report + "28P01: password authentication failed for user \"" + pg.user + "\"",
       {" LOCATION:  ", "auth.c:"}},
      {"unknown database",
       {{"database", "no_such_db"}},
       report + "3D000: database \"no_such_db\" does not exist",
       {" LOCATION:  "}},
      {"nobody listening",
       {{"host", "127.0.0.1"}, {"port", 1}},
       "Connection failed: connection to server at \"127.0.0.1\", port 1 failed: ",
       {"Connection refused"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json cfg = pg_config(pg);
    for (const auto& [k, v] : c.changes.items()) cfg[k] = v;
    auto r = db_connect(app.state(), "p", config_of(cfg));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.start)) << r.error();
    for (const auto& part : c.parts)
      EXPECT_NE(r.error().find(part), std::string::npos) << r.error();
    // The report's fields must come joined on a single line.
    EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
  }
  // A session opened after such a refusal reports statement errors in the usual short form.
  ASSERT_EQ(db_connect(app.state(), "p", config_of(pg_config(pg))), Json());
  auto editor = pg_live(app, "p")->editor();
  EXPECT_EQ(pg_scalar(editor.session().conn(), "SELECT * FROM no_such_table"),
            "error: ERROR:  relation \"no_such_table\" does not exist\nLINE 1: SELECT * FROM "
            "no_such_table\n                      ^\n");
}

TEST(PgDbConnect, ALongStatementDoesNotHoldUpAnotherConnection) {
  StartedApp app;
  PgServer pg;
  auto& s = app.state();
  ASSERT_TRUE(db_connect(s, "slow", config_of(pg_config(pg))));
  ASSERT_TRUE(db_connect(s, "quick", config_of(pg_config(pg))));
  auto holder = db::connect_pg_with(pg.settings(), nullptr);
  ASSERT_TRUE(holder);
  // Held to the end of the test, because the advisory lock taken next belongs to this session and
  // is released through it.
  auto hold = (*holder)->lock();
  // The function returns void, so its text is empty; an "error: " text would fail the comparison.
  ASSERT_EQ(pg_scalar(hold.conn(), "SELECT pg_advisory_lock(4242)"), "");

  // The slow command waits for the advisory lock, holding its own connection all the while.
  std::atomic<bool> slow_done{false};
  std::thread slow([&] {
    auto live = pg_live(app, "slow");
    auto editor = live->editor();
    pg_scalar(editor.session().conn(), "SELECT pg_advisory_lock(4242)");
    slow_done = true;
  });
  // Without this wait the quick commands could finish before the slow statement has even started,
  // and the test would prove nothing.
  ASSERT_TRUE(eventually([&] {
    return pg_scalar(hold.conn(),
                     "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted") ==
           "1";
  }));
  EXPECT_EQ(refresh_connection(s, "quick"), Json());
  EXPECT_EQ(db_disconnect(s, "quick"), Json());
  EXPECT_FALSE(slow_done);  // both were in flight at once
  // Must come before the join: the slow thread ends only once it is granted this lock, so joining
  // first would wait forever.
  pg_scalar(hold.conn(), "SELECT pg_advisory_unlock(4242)");
  slow.join();
  EXPECT_TRUE(slow_done);
}

TEST(PgDbConnect, AFailedSessionIsReportedOnceAndRefreshFailsPlainly) {
  StartedApp app;
  PgServer pg;
  auto& s = app.state();
  ASSERT_TRUE(db_connect(s, "p", config_of(pg_config(pg))));
  std::string pid;
  {
    // The scope gives the editor session back before its server process is ended, keeping only the
    // process id.
    auto editor = pg_live(app, "p")->editor();
    pid = pg_scalar(editor.session().conn(), "SELECT pg_backend_pid()");
  }
  auto admin = db::connect_pg_with(pg.settings(), nullptr);
  ASSERT_TRUE(admin);
  // Capturing starts before the session is ended, so the report is caught whether the loss is
  // noticed in the background or by a refresh.
  testing::internal::CaptureStderr();
  {
    auto session = (*admin)->lock();
    pg_scalar(session.conn(), ("SELECT pg_terminate_backend(" + pid + ")").c_str());
  }
  // The loss is noticed some time after the terminate call returns, so the refreshes wait until
  // the pool counts as failed.
  ASSERT_TRUE(eventually([&] { return pg_live(app, "p")->failed(); }));
  auto first = refresh_connection(s, "p");
  auto second = refresh_connection(s, "p");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "no connection to the server");
  EXPECT_FALSE(second);
  EXPECT_TRUE(err.starts_with("PostgreSQL connection error: ")) << err;
  // One newline means one report line, although refresh failed twice.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(app.in_pool("p"));  // nothing reconnects; the entry stays until disconnected
}

// A disconnect served while a connect is about to register finds the connection with its
// cancel handle or neither; the connect then registers both. The pools lock is fair, so holding
// it lines the two up: the disconnect first, then the connect.
TEST(PgDbConnect, ADisconnectWhileConnectingLeavesNoConnectionWithoutItsCancelHandle) {
  StartedApp app;
  PgServer pg;
  auto config = config_of(pg_config(pg));
  std::thread disconnecting, connecting;
  {
    // Both threads queue behind this lock, and leaving the scope lets them go.
    auto held = app.state().pools.lock();
    // Nothing is registered under "c1" yet when this runs, and the disconnect must still succeed.
    disconnecting = std::thread([&] { EXPECT_TRUE(db_disconnect(app.state(), "c1")); });
    // The connect starts only once the disconnect is queued, which fixes their order; a count of 2
    // below then shows that both are waiting.
    ASSERT_TRUE(eventually([&] { return app.state().pools.waiting() == 1; }));
    connecting = std::thread([&] { EXPECT_TRUE(db_connect(app.state(), "c1", config)); });
    ASSERT_TRUE(eventually([&] { return app.state().pools.waiting() == 2; }));
  }
  disconnecting.join();
  connecting.join();
  // The connect ran last, so its entry and its cancel handle must both be there.
  EXPECT_TRUE(app.in_pool("c1"));
  EXPECT_TRUE(app.state().cancel.get("c1"));
}

}  // namespace
}  // namespace marovent::commands
