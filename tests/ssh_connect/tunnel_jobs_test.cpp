#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include "../jobs/fake_tools.hpp"
#include "../mysql/mysql_server.hpp"
#include "../pg/fixture_db.hpp"
#include "../ssh/ssh_test_env.hpp"
#include "commands/live/connection.hpp"
#include "models/db_config.hpp"
#include "ssh/ssh2_backend.hpp"

namespace {

using marovent::Json;
using marovent::testing::need_env;
namespace env = marovent::testing_env;

// The real client tools, each behind a wrapper that records its arguments, so that a test sees
// which endpoint a job dialled.
class TunnelJobs : public JobAppTest {
 protected:
  TunnelJobs() : original_path(std::getenv("PATH")) {
    state = std::make_shared<marovent::AppState>(
        marovent::Store::open((dir.path() / "tunnels.db").string()).value(),
        std::make_shared<marovent::Ssh2Backend>());
    app.register_state(state);
    std::filesystem::create_directories(dir.path() / "bin");
    for (const char* tool : {"pg_dump", "pg_restore", "mariadb-dump", "mariadb"})
      write_script(dir.path() / "bin" / tool,
                   fmt::format("printf '%s\\n' \"$@\" > {0}/{1}.argv\nexec {2} \"$@\"",
                               dir.path().string(), tool, real_tool(tool)));
    setenv("PATH", ((dir.path() / "bin").string() + ":" + original_path).c_str(), 1);
  }
  ~TunnelJobs() override {
    for (const auto& id : opened) (void)marovent::commands::db_disconnect(*state, id);
    setenv("PATH", original_path.c_str(), 1);
  }

  std::string real_tool(const std::string& name) const {
    std::string dirs = original_path;
    for (std::size_t at = 0; at <= dirs.size();) {
      std::size_t end = std::min(dirs.find(':', at), dirs.size());
      std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
      at = end + 1;
    }
    throw std::runtime_error(name + " is not installed");
  }
  std::vector<std::string> argv_of(const std::string& tool) const {
    std::ifstream in(dir.path() / (tool + ".argv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static bool has(const std::vector<std::string>& args, const std::string& arg) {
    return std::ranges::find(args, arg) != args.end();
  }

  static Json via_ssh(Json config) {
    config["ssh_host"] = need_env("MAROVENT_SSH_HOST");
    config["ssh_port"] = std::stoi(need_env("MAROVENT_SSH_PORT"));
    config["ssh_user"] = need_env("MAROVENT_SSH_USER");
    config["ssh_auth_method"] = "key";
    config["ssh_private_key_path"] = need_env("MAROVENT_SSH_KEY_RSA_OPENSSH");
    return config;
  }
  // A saved connection with its password; through SSH when `config` names a server.
  std::string saved(const std::string& name, Json config) {
    Json input = config;
    input.erase("password");
    input["name"] = name;
    std::string id = save(input);
    auto kept =
        call("save_connection_password", {{"connectionId", id}, {"password", config["password"]}});
    EXPECT_TRUE(kept) << kept.error();
    return id;
  }
  // Opens the live connection, and with it the tunnel the jobs then share; its local port.
  std::uint16_t open_tunnel(const std::string& id, const Json& config) {
    Json live = config;
    live.erase("name");
    auto connected =
        marovent::commands::db_connect(*state, id, marovent::DbConfig::read(live).value());
    EXPECT_TRUE(connected) << connected.error();
    opened.push_back(id);
    auto port = (*state->ssh.lock())->get_local_port(id);
    EXPECT_TRUE(port);
    return port.value_or(0);
  }

  marovent::testing::TemporaryHome home{need_env("MAROVENT_SSH_KNOWN_HOSTS")};
  std::string original_path;
  std::vector<std::string> opened;
  std::string suffix = std::to_string(::getpid());
};

TEST_F(TunnelJobs, PostgresJobsGoThroughTheOpenTunnel) {
  env::PgServer pg;
  std::string source_db = "marovent_tunnel_source_" + suffix;
  std::string target_db = "marovent_tunnel_target_" + suffix;
  auto admin = [&](const std::string& db, const std::string& sql) {
    auto conn = env::pg_open(pg, db);
    ASSERT_EQ(env::pg_run_script(conn.get(), sql), "") << sql;
  };
  auto count = [&](const std::string& db) {
    auto conn = env::pg_open(pg, db);
    return env::pg_scalar(conn.get(), "SELECT count(*) || '/' || sum(id) FROM far_items");
  };
  for (const auto& db : {source_db, target_db}) {
    admin(pg.database, fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", db));
    admin(pg.database, fmt::format("CREATE DATABASE \"{}\"", db));
  }
  admin(source_db,
        "CREATE TABLE far_items (id int PRIMARY KEY);"
        "INSERT INTO far_items SELECT generate_series(1, 500)");
  // The saved host is the name the certificate holds; through the tunnel it is not dialled.
  Json config = via_ssh({{"db_type", "postgresql"},
                         {"host", pg.host},
                         {"port", pg.port},
                         {"username", pg.user},
                         {"password", pg.password},
                         {"database", source_db},
                         {"ssl_mode", "verify-full"},
                         {"ssl_ca_path", pg.ca_file}});
  std::string far = saved("far", config);
  Json near_config = config;
  for (const char* key :
       {"ssh_host", "ssh_port", "ssh_user", "ssh_auth_method", "ssh_private_key_path"})
    near_config.erase(key);
  near_config["database"] = target_db;
  std::string near = saved("near", near_config);
  std::string file = (dir.path() / "far.dump").string();
  Json dump_args = {{"connectionId", far},
                    {"options", {{"format", "custom"}, {"filePath", file}, {"noOwner", true}}}};

  EXPECT_EQ(job("pg_dump", dump_args)["command_error"],
            "The SSH tunnel of far is not open; connect to it once, then start the job again");
  std::uint16_t port = open_tunnel(far, config);

  auto dumped = job("pg_dump", dump_args);
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  auto args = argv_of("pg_dump");
  EXPECT_TRUE(has(args, "--host=" + pg.host)) << "the name verify-full checks";
  EXPECT_TRUE(has(args, fmt::format("--port={}", port)));
  auto restored =
      job("pg_restore", {{"connectionId", near},
                         {"options", {{"format", "custom"}, {"filePath", file}, {"clean", true}}}});
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_EQ(count(target_db), "500/125250");

  admin(source_db, "INSERT INTO far_items VALUES (1000)");
  auto synced =
      job("db_sync", {{"options", {{"sourceConnectionId", far}, {"targetConnectionId", near}}}});
  ASSERT_EQ(synced["status"], "completed") << synced.dump();
  EXPECT_TRUE(has(argv_of("pg_dump"), fmt::format("--port={}", port)));
  EXPECT_TRUE(has(argv_of("pg_restore"), fmt::format("--port={}", pg.port)));
  EXPECT_EQ(count(target_db), "501/126250");

  for (const auto& id : opened) (void)marovent::commands::db_disconnect(*state, id);
  opened.clear();
  for (const auto& db : {source_db, target_db})
    admin(pg.database, fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", db));
}

TEST_F(TunnelJobs, MariaDbJobsGoThroughTheOpenTunnel) {
  env::MySqlServer my;
  std::string source_db = "marovent_tunnel_source_" + suffix;
  std::string target_db = "marovent_tunnel_target_" + suffix;
  auto open = [&] {
    auto session = marovent::db::open_mysql_session(my.options(), std::chrono::seconds(10));
    if (!session) throw std::runtime_error(session.error());
    return std::move(*session);
  };
  auto admin = [&](const std::string& sql) {
    auto m = open();
    ASSERT_EQ(mysql_query(m.get(), sql.c_str()), 0) << sql << ": " << mysql_error(m.get());
  };
  auto count = [&](const std::string& db) {
    auto m = open();
    return env::mysql_scalar(m.get(),
                             "SELECT CONCAT(COUNT(*), '/', SUM(id)) FROM `" + db + "`.far_items");
  };
  for (const auto& db : {source_db, target_db}) {
    admin(fmt::format("DROP DATABASE IF EXISTS `{}`", db));
    admin(fmt::format("CREATE DATABASE `{}`", db));
  }
  admin("CREATE TABLE `" + source_db + "`.far_items (id int PRIMARY KEY)");
  admin("INSERT INTO `" + source_db + "`.far_items SELECT seq FROM seq_1_to_500");
  Json config = via_ssh({{"db_type", "mariadb"},
                         {"host", my.host},
                         {"port", my.port},
                         {"username", my.user},
                         {"password", my.password},
                         {"database", source_db},
                         {"ssl_mode", "verify-full"},
                         {"ssl_ca_path", my.ca_file}});
  std::string far = saved("far", config);
  Json near_config = config;
  for (const char* key :
       {"ssh_host", "ssh_port", "ssh_user", "ssh_auth_method", "ssh_private_key_path"})
    near_config.erase(key);
  near_config["database"] = target_db;
  std::string near = saved("near", near_config);
  std::string file = (dir.path() / "far.sql").string();
  Json dump_args = {{"connectionId", far},
                    {"options",
                     {{"database", source_db},
                      {"filePath", file},
                      {"singleTransaction", true},
                      {"noData", false},
                      {"routines", true},
                      {"triggers", true},
                      {"events", false}}}};

  EXPECT_EQ(job("mysql_dump", dump_args)["command_error"],
            "The SSH tunnel of far is not open; connect to it once, then start the job again");
  std::uint16_t port = open_tunnel(far, config);

  // The tunnel's certificate check runs on the forwarded port against the saved name.
  auto dumped = job("mysql_dump", dump_args);
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  auto args = argv_of("mariadb-dump");
  EXPECT_TRUE(has(args, "--host=127.0.0.1"));
  EXPECT_TRUE(has(args, fmt::format("--port={}", port)));
  auto restored =
      job("mysql_restore",
          {{"connectionId", near},
           {"options", {{"database", target_db}, {"filePath", file}, {"clean", true}}}});
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_EQ(count(target_db), "500/125250");

  admin("INSERT INTO `" + source_db + "`.far_items VALUES (1000)");
  auto synced =
      job("mysql_sync", {{"options", {{"sourceConnectionId", far}, {"targetConnectionId", near}}}});
  ASSERT_EQ(synced["status"], "completed") << synced.dump();
  EXPECT_TRUE(has(argv_of("mariadb-dump"), fmt::format("--port={}", port)));
  EXPECT_TRUE(has(argv_of("mariadb"), fmt::format("--port={}", my.port)));
  EXPECT_EQ(count(target_db), "501/126250");
  EXPECT_EQ(count(source_db), "501/126250");

  for (const auto& db : {source_db, target_db}) admin(fmt::format("DROP DATABASE `{}`", db));
}

}  // namespace
