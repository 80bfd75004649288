/*
 * Runs the `test_connection` command against live servers and local SQLite files, with addresses
 * and passwords taken from environment variables. A connection that fails is still a normal reply,
 * with ok false and an error text, so `run` expects the command itself to succeed and leaves the
 * outcome to `expect_success` or `failure_text`. The cases through SSH also count the open tunnels
 * afterwards, since a test of a connection must leave none behind, whether it worked or not.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../ssh/ssh_test_env.hpp"
#include "../support/scratch_dir.hpp"
#include "app/command_table.hpp"
#include "commands/live/test_connection.hpp"
#include "drivers/sqlite/connection.hpp"
#include "lib/app_state.hpp"
#include "ssh/libssh_backend.hpp"

namespace marovent {
namespace {

using testing::need_env;
using testing::TemporaryHome;

class TestConnectionTest : public ::testing::Test {
 protected:
  TemporaryHome home{need_env("MAROVENT_SSH_KNOWN_HOSTS")};
  ScratchDir dir;
  // Members are built in the order of declaration and destroyed in reverse, so `dir` has to stand
  // before `state`: the store's file lies in it.
  AppState state{Store::open((dir.path() / "marovent.db").string()).value(),
                 std::make_shared<LibsshBackend>()};
  Registry registry = build_command_table();

  // Runs the command as the bridge does, from the JSON argument object.
  Json run(const Json& config) {
    CommandContext ctx{&state, nullptr};
    // Looks the command up by name in the real table, so the test also fails if it is not
    // registered there.
    auto reply = registry.find("test_connection")->body(ctx, Json{{"config", config}});
    EXPECT_TRUE(reply) << reply.error();
    return reply ? std::get<Json>(*reply) : Json();
  }

  // The lock is a temporary that lives to the end of the expression, so the size is read while it
  // is held.
  std::size_t tunnels() { return (*state.ssh.lock())->size(); }

  static Json pg() {
    return {{"db_type", "postgresql"},
            {"host", need_env("PG_HOST")},
            {"port", std::stoi(need_env("PG_PORT"))},
            {"username", need_env("PG_USER")},
            {"password", need_env("PG_PASSWORD")},
            {"database", need_env("PG_DATABASE")}};
  }
  // `engine` changes only the db_type: "mysql" and "mariadb" are both tried against the same
  // server.
  static Json mysql(const char* engine) {
    return {{"db_type", engine},
            {"host", need_env("MYSQL_HOST")},
            {"port", std::stoi(need_env("MYSQL_PORT"))},
            {"username", need_env("MYSQL_USER")},
            {"password", need_env("MYSQL_PASSWORD")},
            {"database", need_env("MYSQL_DATABASE")}};
  }
  static Json redis() {
    return {{"db_type", "redis"},
            {"host", need_env("MAROVENT_REDIS_HOST")},
            {"port", std::stoi(need_env("MAROVENT_REDIS_PORT"))},
            {"password", need_env("MAROVENT_REDIS_PASSWORD")}};
  }
  // The same settings, reached through the test sshd with the ed25519 key.
  static Json via_ssh(Json config) {
    return testing::via_test_sshd(std::move(config), "MAROVENT_SSH_KEY_ED25519");
  }
};

// Compares the keys as a list in reply order, so a missing, additional or moved field fails. The
// ASSERT leaves only this helper, and the calling test goes on.
void expect_success(const Json& reply) {
  ASSERT_EQ(reply.value("ok", false), true) << reply.dump();
  std::vector<std::string> keys;
  for (auto& [k, v] : reply.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "server_version", "latency_ms"})) << reply.dump();
  EXPECT_FALSE(reply["server_version"].get<std::string>().empty());
  EXPECT_TRUE(reply["latency_ms"].is_number_unsigned());
}

// A failure carries ok and error only.
std::string failure_text(const Json& reply) {
  // The default is the opposite of what is expected, so a reply without ok fails as well.
  EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
  EXPECT_EQ(reply.size(), 2u) << reply.dump();
  return reply.value("error", "");
}

TEST_F(TestConnectionTest, ValidationMessagesPassUnchanged) {
  struct Case {
    Json config;
    std::string error;
  };
  std::string ports = "port must be an integer between 1 and 65535 for this db_type";
  // The ports lie just outside the range, 0 and 65536, and a missing port gives the same text.
  // SQLite is given no port and is refused for its empty host alone. An unknown type is quoted
  // back as it was written.
  const Case cases[] = {
      {{{"db_type", "Oracle"}, {"host", "h"}, {"port", 1}},
       "unsupported database type: Oracle. Supported types: postgresql, mysql, mariadb, sqlite, "
       "redis"},
      {{{"db_type", "postgresql"}, {"host", ""}, {"port", 5432}}, "host must not be empty"},
      {{{"db_type", "sqlite"}, {"host", ""}}, "host must not be empty"},
      {{{"db_type", "postgresql"}, {"host", "h"}, {"port", 0}}, ports},
      {{{"db_type", "mysql"}, {"host", "h"}, {"port", 65536}}, ports},
      {{{"db_type", "redis"}, {"host", "h"}}, ports},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config.dump());
    EXPECT_EQ(failure_text(run(c.config)), c.error);
  }
}

TEST_F(TestConnectionTest, EveryEngineDirectly) {
  std::string sqlite_path = (dir.path() / "existing.db").string();
  // Opening with the create flag makes the file, and the temporary connection is gone after this
  // statement. The file must exist first, because the command refuses a path where there is none.
  ASSERT_TRUE(db::SqliteConnection::open(sqlite_path, db::sqlite_read_write_create_flags()));
  // "SQLite" in mixed case must be accepted like the lower-case name.
  const Json cases[] = {pg(),
                        mysql("mysql"),
                        mysql("mariadb"),
                        redis(),
                        {{"db_type", "SQLite"}, {"host", sqlite_path}}};
  for (const auto& config : cases) {
    SCOPED_TRACE(config["db_type"].get<std::string>());
    expect_success(run(config));
  }
}

// A mistyped path must not look right: the test creates nothing there.
TEST_F(TestConnectionTest, SqlitePathThatDoesNotExistFailsAndStaysMissing) {
  std::string missing = (dir.path() / "missing.db").string();
  Json reply = run({{"db_type", "sqlite"}, {"host", missing}});
  EXPECT_EQ(reply, (Json{{"ok", false}, {"error", "file not found: " + missing}}));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(TestConnectionTest, ThroughSshLeavesNoProbeTunnel) {
  // With verify-full the certificate has to match the configured host, although the client
  // connects to the local end of the tunnel.
  Json pg_verified = pg();
  pg_verified["ssl_mode"] = "verify-full";
  pg_verified["ssl_ca_path"] = need_env("PG_CA_FILE");
  const Json cases[] = {via_ssh(pg()), via_ssh(pg_verified), via_ssh(mysql("mariadb")),
                        via_ssh(redis())};
  for (const auto& config : cases) {
    SCOPED_TRACE(config.dump());
    expect_success(run(config));
    // Checked after each case, so a tunnel left open is traced to the config that opened it.
    EXPECT_EQ(tunnels(), 0u);
  }
}

TEST_F(TestConnectionTest, FailuresThroughSshLeaveNoProbeTunnel) {
  Json wrong_pg = pg();
  wrong_pg["password"] = "wrong";
  Json wrong_redis = redis();
  wrong_redis["password"] = "wrong";
  // Through the tunnel TLS still checks the configured name, which the certificate lacks.
  Json other_name = pg();
  other_name["host"] = need_env("PG_OTHER_NAME_HOST");
  other_name["ssl_mode"] = "verify-full";
  other_name["ssl_ca_path"] = need_env("PG_CA_FILE");
  // The password settings are written over the result of `via_ssh`, which chooses the key; set
  // before it, they could be replaced.
  Json bad_ssh = via_ssh(pg());
  bad_ssh["ssh_auth_method"] = "password";
  bad_ssh["ssh_password"] = "wrong";
  struct Case {
    Json config;
    std::string error_start;
  };
  const Case cases[] = {
      {via_ssh(wrong_pg), "connection to server at \"127.0.0.1\""},
      {via_ssh(wrong_redis),
       "AUTH failed: WRONGPASS invalid username-password pair or user is disabled."},
      {via_ssh(other_name), "connection to server at \"127.0.0.1\""},
      {bad_ssh, "ssh password auth: Access denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config.dump());
    std::string error = failure_text(run(c.config));
    EXPECT_TRUE(error.starts_with(c.error_start)) << error;
    EXPECT_EQ(tunnels(), 0u);
  }
}

// A closed port would be refused at once with another error. This needs a peer that never answers,
// so that only the time limit ends the wait, and the test takes that long to run.
TEST_F(TestConnectionTest, SilentRedisTimesOut) {
  testing::SilentServer silent;
  Json config = {{"db_type", "redis"}, {"host", "127.0.0.1"}, {"port", silent.port()}};
  EXPECT_EQ(failure_text(run(config)), "connection timed out after 10 seconds");
}

}  // namespace
}  // namespace marovent
