/*
 * Opens PostgreSQL and MariaDB connections through a test SSH server and checks what happens to
 * the tunnel behind each one. The AppState built for each test holds the registries: db_connect
 * enters a connection under an id, and tunnel_port asks the tunnel registry for the same id. That
 * lets a test tell whether a connect, a refused connect or a disconnect left a tunnel behind.
 * Where the registry's word is not enough, a test dials the local port itself.
 */
#include <gtest/gtest.h>

#include <thread>

#include "../ssh/ssh_test_env.hpp"
#include "../support/scratch_dir.hpp"
#include "app/startup.hpp"
#include "commands/live/connection.hpp"
#include "lib/app_state.hpp"
#include "models/db_config.hpp"
#include "ssh/forwarding_tunnel.hpp"
#include "ssh/libssh_backend.hpp"
#include "store/store.hpp"

namespace marovent::commands {
namespace {

using testing::need_env;

// Live connections opened through the test sshd, with the application's own registries.
class TunnelConnectTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the state with its connections goes before the
  // scratch directory that holds its store, and this home goes last.
  testing::TemporaryHome home{need_env("MAROVENT_SSH_KNOWN_HOSTS")};
  ScratchDir dir;
  AppState state{Store::open((dir.path() / "marovent.db").string()).value(),
                 std::make_shared<LibsshBackend>()};

  static Json via_ssh(Json config) { return testing::via_test_sshd(std::move(config)); }
  static Json pg(const std::string& host, const char* ssl_mode) {
    return via_ssh({{"db_type", "postgresql"},
                    {"host", host},
                    {"port", std::stoi(need_env("PG_PORT"))},
                    {"username", need_env("PG_USER")},
                    {"password", need_env("PG_PASSWORD")},
                    {"database", need_env("PG_DATABASE")},
                    {"ssl_mode", ssl_mode},
                    {"ssl_ca_path", need_env("PG_CA_FILE")}});
  }
  // Sets no ssl_mode; a test that wants certificate checks adds the TLS keys itself.
  static Json mariadb(const std::string& host = need_env("MYSQL_HOST")) {
    return via_ssh({{"db_type", "mariadb"},
                    {"host", host},
                    {"port", std::stoi(need_env("MYSQL_PORT"))},
                    {"username", need_env("MYSQL_USER")},
                    {"password", need_env("MYSQL_PASSWORD")},
                    {"database", need_env("MYSQL_DATABASE")}});
  }

  // A config that cannot be read stops at value(), so a false result from here is db_connect's own
  // answer.
  Result<Json> connect(const std::string& id, const Json& config) {
    return db_connect(state, id, DbConfig::read(config).value());
  }
  // The lock guard is a temporary that ends with the return statement, so the registry is free
  // again when the caller goes on. The result is empty when the id has no tunnel.
  std::optional<std::uint16_t> tunnel_port(const std::string& id) {
    return (*state.ssh.lock())->get_local_port(id);
  }
};

TEST_F(TunnelConnectTest, PostgresVerifiesTheConfiguredNameThroughTheTunnel) {
  ASSERT_TRUE(connect("pg", pg(need_env("PG_HOST"), "verify-full")));
  EXPECT_TRUE(tunnel_port("pg"));
  EXPECT_TRUE(refresh_connection(state, "pg"));

  // The tunnel's 127.0.0.1 is in the certificate, the configured 127.0.0.2 is not: refused.
  auto other = connect("other", pg(need_env("PG_OTHER_NAME_HOST"), "verify-full"));
  ASSERT_FALSE(other);
  EXPECT_TRUE(other.error().starts_with("Connection failed: ")) << other.error();
  // The certificate is only reached through the tunnel, so one was already open when the check
  // failed; the refused connect must take it down again.
  EXPECT_FALSE(tunnel_port("other"));
}

TEST_F(TunnelConnectTest, MariaDbVerifiesTheConfiguredNameThroughTheTunnel) {
  auto full = [](Json c) {
    c["ssl_mode"] = "verify-full";
    c["ssl_ca_path"] = need_env("MYSQL_CA_FILE");
    return c;
  };
  ASSERT_TRUE(connect("my", full(mariadb())));
  EXPECT_TRUE(tunnel_port("my"));
  EXPECT_TRUE(refresh_connection(state, "my"));

  // The tunnel's 127.0.0.1 is in the certificate, the configured 127.0.0.2 is not: refused.
  auto other = connect("other", full(mariadb(need_env("MYSQL_OTHER_NAME_HOST"))));
  ASSERT_FALSE(other);
  // The text names the configured address, which shows that the name check refused it and not a
  // failed dial. It holds only while MYSQL_OTHER_NAME_HOST is 127.0.0.2.
  EXPECT_NE(other.error().find("not valid for 127.0.0.2"), std::string::npos) << other.error();
  EXPECT_FALSE(tunnel_port("other"));
}

TEST_F(TunnelConnectTest, MariaDbPoolOpensSeveralSessionsThroughOneTunnel) {
  ASSERT_TRUE(connect("my", mariadb()));
  auto handle = state.pools.lock()->get("my");
  ASSERT_TRUE(handle);
  // A reference into handle, which therefore has to stay in scope as long as the pool is used.
  auto& pool = std::get<std::shared_ptr<db::MySqlLive>>(*handle);
  // Keeping each lease stops the pool from handing the same session out again, so the third
  // acquire needs a third session.
  std::vector<db::MySqlLive::Lease> leases;
  for (int i = 0; i < 3; ++i) {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease) << lease.error();
    leases.push_back(std::move(*lease));
  }
  for (auto& lease : leases) EXPECT_TRUE(db::mysql_select_one(lease.get()));
  EXPECT_EQ(pool->open_sessions(), 3u);
}

// A failed re-open leaves the working connection and its tunnel as they were.
TEST_F(TunnelConnectTest, FailedReopenKeepsTheWorkingConnectionAndTunnel) {
  const Json configs[] = {pg(need_env("PG_HOST"), "disable"), mariadb()};
  for (const auto& config : configs) {
    SCOPED_TRACE(config["db_type"].get<std::string>());
    // Both rounds use the id "c", so the MariaDB connect also replaces the PostgreSQL connection
    // of the first round.
    ASSERT_TRUE(connect("c", config));
    auto port = tunnel_port("c");
    ASSERT_TRUE(port);

    Json wrong = config;
    wrong["password"] = "wrong";
    ASSERT_FALSE(connect("c", wrong));
    EXPECT_EQ(tunnel_port("c"), port);
    EXPECT_TRUE(refresh_connection(state, "c"));
    // The registry could still list a port whose listener is gone, so the port is dialled as well.
    int client = testing::dial(*port);
    EXPECT_GE(client, 0) << "the tunnel still accepts";
    if (client >= 0) ::close(client);
  }
}

// At the program's exit no tunnel thread is left working with libssh, which is torn down then.
TEST_F(TunnelConnectTest, TheExitJoinsEveryTunnelThread) {
  ASSERT_TRUE(connect("c1", pg(need_env("PG_HOST"), "require")));
  ASSERT_TRUE(connect("c2", mariadb()));
  (*state.ssh.lock())->close_all();  // the exit request
  join_threads_before_exit(state);
  // A wait of zero passes only if the join above has already seen the threads end; a longer one
  // could hide a thread that was still running.
  EXPECT_TRUE(ssh::wait_for_tunnel_threads(std::chrono::milliseconds(0)));
}

TEST_F(TunnelConnectTest, DisconnectClosesTheTunnel) {
  ASSERT_TRUE(connect("pg", pg(need_env("PG_HOST"), "require")));
  // Taken before the disconnect, because afterwards the registry no longer knows the port to dial.
  auto port = tunnel_port("pg");
  ASSERT_TRUE(port);
  ASSERT_TRUE(db_disconnect(state, "pg"));
  EXPECT_FALSE(tunnel_port("pg"));
  EXPECT_EQ(testing::dial(*port), -1);
}

}  // namespace
}  // namespace marovent::commands
