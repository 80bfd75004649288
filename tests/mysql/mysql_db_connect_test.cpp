/*
 * Runs db_connect, refresh_connection and db_disconnect against a live server. One test follows a
 * single connection through its life and looks at the cancel data registered for it; the other
 * varies one working configuration to cover TLS modes and failed logins.
 */
#include <gtest/gtest.h>

#include "../db_unit/started_app.hpp"
#include "drivers/mysql/live.hpp"
#include "mysql_server.hpp"

namespace marovent::commands {
namespace {

using test_support::config_of;
using test_support::StartedApp;
using testing_env::MySqlServer;

Json mysql_config(const MySqlServer& my) {
  return Json{{"db_type", "mariadb"}, {"host", my.host},         {"port", my.port},
              {"username", my.user},  {"password", my.password}, {"database", my.database}};
}

TEST(MySqlDbConnect, ConnectRefreshDisconnect) {
  StartedApp app;
  MySqlServer my;
  auto& s = app.state();
  Json cfg = mysql_config(my);
  // The helper says mariadb; this case connects under the other type name.
  cfg["db_type"] = "mysql";
  ASSERT_EQ(db_connect(s, "m1", config_of(cfg)), Json());
  auto cancel = s.cancel.get("m1");
  ASSERT_TRUE(cancel);
  const auto& data = std::get<db::MySqlCancelData>(*cancel);
  EXPECT_EQ(data.options.port, my.port);
  EXPECT_EQ(data.options.database, my.database);
  // The data is registered on connecting, before any statement runs, so it lists no sessions.
  EXPECT_TRUE(data.running.empty());
  EXPECT_EQ(refresh_connection(s, "m1"), Json());
  EXPECT_EQ(db_disconnect(s, "m1"), Json());
  EXPECT_FALSE(app.in_pool("m1"));
  EXPECT_EQ(refresh_connection(s, "m1").error(), "Connection not found");
}

struct Outcome {
  const char* name;
  Json changes;
  // The start of the expected error; when absent, the connection must succeed.
  std::optional<std::string> error_part;
};

TEST(MySqlDbConnect, TlsAndLoginOutcomes) {
  StartedApp app;
  MySqlServer my;
  std::vector<Outcome> cases{
      {"require", {{"ssl_mode", "require"}}, {}},
      {"verify-ca other name accepted",
       {{"ssl_mode", "verify-ca"}, {"ssl_ca_path", my.ca_file}, {"host", my.other_name_host}},
       {}},
      {"verify-full", {{"ssl_mode", "verify-full"}, {"ssl_ca_path", my.ca_file}}, {}},
      {"verify-full other name refused",
       {{"ssl_mode", "verify-full"}, {"ssl_ca_path", my.ca_file}, {"host", my.other_name_host}},
       "Connection failed: "},
      {"absent user is root",
       {{"username", nullptr}},
       "Connection failed: ERROR 1698 (28000): Access denied for user 'root'@"},
      {"wrong password", {{"password", "password=hunter2"}}, "Connection failed: "},
  };
  for (const auto& c : cases) {
    Json cfg = mysql_config(my);
    // Each change overwrites one key of the working configuration. A null username replaces the
    // configured one, and the login is then tried as root.
    for (const auto& [k, v] : c.changes.items()) cfg[k] = v;
    auto r = db_connect(app.state(), "m", config_of(cfg));
    if (!c.error_part) {
      EXPECT_TRUE(r) << c.name << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_TRUE(r.error().starts_with(*c.error_part)) << c.name << ": " << r.error();
      // One case uses a password containing hunter2, which the error must not repeat.
      EXPECT_EQ(r.error().find("hunter2"), std::string::npos) << r.error();
    }
    // Every case reuses the id m, so it is freed before the next one.
    db_disconnect(app.state(), "m");
  }
}

}  // namespace
}  // namespace marovent::commands
