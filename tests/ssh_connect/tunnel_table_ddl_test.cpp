/*
 * Asks get_table_ddl for a table of a connection that is live through an SSH tunnel with
 * verify-full. The test first puts the connection in three places under one id: the record in the
 * store, the password in the app's password store, and the live connection with its tunnel. The
 * table is created and dropped over a direct connection to the same database, so only the DDL
 * request depends on the tunnel.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <fmt/format.h>

#include "../ssh/ssh_test_env.hpp"
#include "../support/headless_app.hpp"
#include "../support/scratch_dir.hpp"
#include "commands/live/connection.hpp"
#include "commands/schema/table_ddl.hpp"
#include "keychain/accounts.hpp"
#include "lib/app_state.hpp"
#include "models/db_config.hpp"
#include "ssh/libssh_backend.hpp"
#include "store/connections.hpp"
#include "store/store.hpp"

namespace marovent::commands {
namespace {

using testing::need_env;

// Takes only statements that return no rows, since a SELECT would not end in PGRES_COMMAND_OK. If
// connecting fails, PQexec returns null, which PQresultStatus reports as a fatal error, so the
// expectation catches that too. PQfinish is needed even then.
void admin(const std::string& sql) {
  std::string conninfo = fmt::format("host={} port={} user={} password={} dbname={}",
                                     need_env("PG_HOST"), need_env("PG_PORT"), need_env("PG_USER"),
                                     need_env("PG_PASSWORD"), need_env("PG_DATABASE"));
  PGconn* conn = PQconnectdb(conninfo.c_str());
  PGresult* r = PQexec(conn, sql.c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(conn);
}

// pg_dump through the tunnel of the live connection: a second client of its local port,
// checking the configured host name over verify-full.
TEST(TunnelTableDdl, TheDumpIsASecondClientOfTheTunnel) {
  testing::TemporaryHome home{need_env("MAROVENT_SSH_KNOWN_HOSTS")};
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "data");
  HeadlessApp app(dir.path() / "data");
  auto state =
      std::make_shared<AppState>(Store::open((dir.path() / "marovent.db").string()).value(),
                                 std::make_shared<LibsshBackend>());
  app.register_state(state);

  // No SSH or TLS fields are set on this record; they are given only in the live config below.
  ConnectionInput input;
  input.name = "tunnelled";
  input.db_type = "postgresql";
  input.host = need_env("PG_HOST");
  input.port = std::stoi(need_env("PG_PORT"));
  input.username = need_env("PG_USER");
  input.database = need_env("PG_DATABASE");
  auto saved = catalog::create_connection(**state->store.lock(), input);
  ASSERT_TRUE(saved) << saved.error();
  // The account name is derived from the saved id, so this has to follow create_connection.
  ASSERT_TRUE(app.passwords().set(keychain::database_password_account(saved->id).value(),
                                  need_env("PG_PASSWORD")));

  Json config = {{"db_type", "postgresql"},
                 {"host", need_env("PG_HOST")},
                 {"port", std::stoi(need_env("PG_PORT"))},
                 {"username", need_env("PG_USER")},
                 {"password", need_env("PG_PASSWORD")},
                 {"database", need_env("PG_DATABASE")},
                 {"ssl_mode", "verify-full"},
                 {"ssl_ca_path", need_env("PG_CA_FILE")},
                 {"ssh_host", need_env("MAROVENT_SSH_HOST")},
                 {"ssh_port", std::stoi(need_env("MAROVENT_SSH_PORT"))},
                 {"ssh_user", need_env("MAROVENT_SSH_USER")},
                 {"ssh_auth_method", "key"},
                 {"ssh_private_key_path", need_env("MAROVENT_SSH_KEY_RSA_OPENSSH")}};
  // Connecting under the saved id is what ties the live tunnel to the stored record and password.
  ASSERT_TRUE(db_connect(*state, saved->id, DbConfig::read(config).value()));
  ASSERT_TRUE((*state->ssh.lock())->get_local_port(saved->id));

  std::string table = fmt::format("tunnel_ddl_{}", getpid());
  admin(fmt::format("CREATE TABLE {} (through_the_tunnel integer)", table));
  auto ddl = get_table_ddl(*state, app, saved->id, "public", table);
  // Dropped before the result is checked, because a failed ASSERT would leave the test and the
  // table behind.
  admin(fmt::format("DROP TABLE {}", table));
  ASSERT_TRUE(ddl) << ddl.error();
  EXPECT_NE(ddl->get<std::string>().find("through_the_tunnel integer"), std::string::npos) << *ddl;
  (void)app.passwords().remove(keychain::database_password_account(saved->id).value());
  (void)db_disconnect(*state, saved->id);
}

}  // namespace
}  // namespace marovent::commands
