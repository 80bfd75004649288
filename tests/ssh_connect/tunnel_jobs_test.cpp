/*
 * Runs dump, restore and copy jobs for both engines, with the source behind an SSH tunnel and the
 * target dialled directly, and checks which endpoint the client tools were given. Each test
 * creates a source and a target database, describes its engine in an Engine value and passes it to
 * copy_through_the_tunnel, which holds the shared steps. Wrapper scripts placed first in PATH
 * write the arguments of each run to a file that argv_of reads back. A later run of the same tool
 * overwrites that file, so the checks must follow their job before the next one starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <functional>

#include "../jobs/fake_tools.hpp"
#include "../mysql/mysql_server.hpp"
#include "../pg/fixture_db.hpp"
#include "../ssh/ssh_test_env.hpp"
#include "commands/live/connection.hpp"
#include "models/db_config.hpp"
#include "ssh/libssh_backend.hpp"

namespace {

using marovent::Json;
using marovent::testing::need_env;
namespace env = marovent::testing_env;

// What differs between the engines in the shared flow below.
struct Engine {
  // Both tests fill this struct by position, so moving or inserting a field shifts the values in
  // their initialisers.
  Json config;  // a saved connection to the source, without SSH
  std::string target_db;
  std::string dump, restore, sync;                  // the three commands
  Json dump_options, restore_options;               // the file path is added
  std::string dump_tool, restore_tool;              // the tools each side runs
  std::string copy_restore_tool;                    // the tool a copy restores with
  // Differs by engine: PostgreSQL tools keep the saved host name, while the MariaDB dump is given
  // 127.0.0.1.
  std::string dumped_host;                          // the host the dump is given through the tunnel
  std::function<void(const std::string&)> add_row;  // to the source
  std::function<std::string(const std::string&)> rows;  // "count/sum" of a database
};

// The real client tools, each behind a wrapper that records its arguments, so that a test sees
// which endpoint a job dialled.
class TunnelJobs : public JobAppTest {
 protected:
  // PATH is captured before it is changed, because real_tool must search the old value: a wrapper
  // that found itself there would exec itself without end.
  TunnelJobs() : original_path(std::getenv("PATH")) {
    state = std::make_shared<marovent::AppState>(
        marovent::Store::open((dir.path() / "tunnels.db").string()).value(),
        std::make_shared<marovent::LibsshBackend>());
    // The app gets the same state object that open_tunnel connects on, so the jobs can find the
    // tunnels opened there.
    app.register_state(state);
    std::filesystem::create_directories(dir.path() / "bin");
    // Each script writes one argument per line, truncating the file of the previous run, then
    // execs the real tool, so the job sees that tool's own output and exit status.
    for (const char* tool : {"pg_dump", "pg_restore", "psql", "mariadb-dump", "mariadb"})
      write_script(dir.path() / "bin" / tool,
                   fmt::format("printf '%s\\n' \"$@\" > {0}/{1}.argv\nexec {2} \"$@\"",
                               dir.path().string(), tool, real_tool(tool)));
    setenv("PATH", ((dir.path() / "bin").string() + ":" + original_path).c_str(), 1);
  }
  // PATH belongs to the whole process, so later tests would otherwise still run these wrappers.
  ~TunnelJobs() override {
    close_tunnels();
    setenv("PATH", original_path.c_str(), 1);
  }
  // Clearing the list makes a second call do nothing. The tests call this before they drop their
  // databases, and the destructor calls it again for a test that ended early.
  void close_tunnels() {
    for (const auto& id : opened) (void)marovent::commands::db_disconnect(*state, id);
    opened.clear();
  }
  void copy_through_the_tunnel(Engine engine);

  std::string real_tool(const std::string& name) const {
    std::string dirs = original_path;
    // The min turns "no further colon" into the end of the string. For "/usr/bin:/bin" the entries
    // are 0 to 8 and 9 to 13; then at becomes 14, past the size of 13, and the loop ends. An empty
    // entry gives the bare name, which is looked up in the current directory.
    for (std::size_t at = 0; at <= dirs.size();) {
      std::size_t end = std::min(dirs.find(':', at), dirs.size());
      std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
      at = end + 1;
    }
    throw std::runtime_error(name + " is not installed");
  }
  // A tool that has not run yet has no file, which gives an empty list, so a has() check on it
  // fails.
  std::vector<std::string> argv_of(const std::string& tool) const {
    std::ifstream in(dir.path() / (tool + ".argv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Compares whole arguments, so "--port=5432" does not match "--port=54321".
  static bool has(const std::vector<std::string>& args, const std::string& arg) {
    return std::ranges::find(args, arg) != args.end();
  }

  // A saved connection with its password; through SSH when `config` names a server.
  std::string saved(const std::string& name, Json config) {
    // The password is left out of the saved record and stored by its own command, which needs the
    // id that save returns.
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
    // The password stays in this copy, because db_connect takes it from the config it is given.
    Json live = config;
    live.erase("name");
    auto connected =
        marovent::commands::db_connect(*state, id, marovent::DbConfig::read(live).value());
    EXPECT_TRUE(connected) << connected.error();
    opened.push_back(id);
    auto port = (*state->ssh.lock())->get_local_port(id);
    EXPECT_TRUE(port);
    // A missing port has already failed the test above; the 0 only lets the function return.
    return port.value_or(0);
  }

  marovent::testing::TemporaryHome home{need_env("MAROVENT_SSH_KNOWN_HOSTS")};
  std::string original_path;
  std::vector<std::string> opened;
  // The process id keeps the databases of test runs on the same server apart.
  std::string suffix = std::to_string(::getpid());
};

// The dump goes through the tunnel of the source's live connection; its file is restored into
// another database dialled directly; then a copy from the tunnelled source into it.
void TunnelJobs::copy_through_the_tunnel(Engine engine) {
  // engine.config itself stays without SSH, so the direct target below can be derived from it.
  Json config = marovent::testing::via_test_sshd(engine.config);
  std::string far = saved("far", config);
  Json direct = engine.config;
  direct["database"] = engine.target_db;
  std::string near = saved("near", direct);
  std::string file = (dir.path() / "far.dump").string();
  engine.dump_options["filePath"] = file;
  engine.restore_options["filePath"] = file;
  Json dump_args = {{"connectionId", far}, {"options", engine.dump_options}};
  // Source and target databases are on the same server, so this port in a tool's arguments means a
  // direct dial, while the tunnel's local port means the way through SSH.
  std::string source_port = fmt::format("--port={}", engine.config["port"].get<int>());

  // Has to run before open_tunnel: the connection is saved but not live, and the job must refuse
  // instead of dialling without a tunnel. The "far" in the message is the saved name, not the id.
  EXPECT_EQ(job(engine.dump, dump_args)["command_error"],
            "The SSH tunnel of far is not open; connect to it once, then start the job again");
  std::string tunnel_port = fmt::format("--port={}", open_tunnel(far, config));

  auto dumped = job(engine.dump, dump_args);
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  EXPECT_TRUE(has(argv_of(engine.dump_tool), "--host=" + engine.dumped_host));
  EXPECT_TRUE(has(argv_of(engine.dump_tool), tunnel_port));
  auto restored =
      job(engine.restore, {{"connectionId", near}, {"options", engine.restore_options}});
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_TRUE(has(argv_of(engine.restore_tool), source_port)) << "the target is dialled directly";
  // The source holds the ids 1 to 500, and 500 * 501 / 2 = 125250.
  EXPECT_EQ(engine.rows(engine.target_db), "500/125250");

  // The extra row tells the copy apart from the restore before it: 501 rows, and 125250 + 1000 =
  // 126250.
  engine.add_row("1000");
  auto synced =
      job(engine.sync, {{"options", {{"sourceConnectionId", far}, {"targetConnectionId", near}}}});
  ASSERT_EQ(synced["status"], "completed") << synced.dump();
  EXPECT_TRUE(has(argv_of(engine.dump_tool), tunnel_port));
  EXPECT_TRUE(has(argv_of(engine.copy_restore_tool), source_port));
  EXPECT_EQ(engine.rows(engine.target_db), "501/126250");
  // The source must still have the new row; a copy made in the wrong direction would have put it
  // back to 500 rows.
  EXPECT_EQ(engine.rows(engine.config["database"].get<std::string>()), "501/126250");
}

// verify-full checks the saved name: the tools keep it as the host and dial the tunnel's address.
TEST_F(TunnelJobs, PostgresJobsGoThroughTheOpenTunnel) {
  env::PgServer pg;
  std::string source_db = "marovent_tunnel_source_" + suffix;
  std::string target_db = "marovent_tunnel_target_" + suffix;
  // A failed ASSERT returns only from this lambda, so the test is marked failed but its later
  // steps still run.
  auto run = [&](const std::string& db, const std::string& sql) {
    auto conn = env::pg_open(pg, db);
    ASSERT_EQ(env::pg_run_script(conn.get(), sql), "") << sql;
  };
  for (const auto& db : {source_db, target_db}) {
    // Run from pg.database, since PostgreSQL does not drop the database a session is connected to.
    // FORCE ends other sessions that still use it.
    run(pg.database, fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", db));
    run(pg.database, fmt::format("CREATE DATABASE \"{}\"", db));
  }
  run(source_db,
      "CREATE TABLE far_items (id int PRIMARY KEY);"
      "INSERT INTO far_items SELECT generate_series(1, 500)");
  // The restore job reads a custom format file, which needs pg_restore, while the copy job feeds
  // its target through psql; hence two different restore tools.
  copy_through_the_tunnel(
      {{{"db_type", "postgresql"},
        {"host", pg.host},
        {"port", pg.port},
        {"username", pg.user},
        {"password", pg.password},
        {"database", source_db},
        {"ssl_mode", "verify-full"},
        {"ssl_ca_path", pg.ca_file}},
       target_db,
       "pg_dump",
       "pg_restore",
       "db_sync",
       {{"format", "custom"}, {"noOwner", true}},
       {{"format", "custom"}, {"clean", true}},
       "pg_dump",
       "pg_restore",
       "psql",
       pg.host,
       [&](const std::string& id) { run(source_db, "INSERT INTO far_items VALUES (" + id + ")"); },
       [&](const std::string& db) {
         auto conn = env::pg_open(pg, db);
         return env::pg_scalar(conn.get(), "SELECT count(*) || '/' || sum(id) FROM far_items");
       }});
  close_tunnels();
  for (const auto& db : {source_db, target_db})
    run(pg.database, fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", db));
}

// The certificate check of a tunnelled verify-full runs on the forwarded port for the saved name.
TEST_F(TunnelJobs, MariaDbJobsGoThroughTheOpenTunnel) {
  env::MySqlServer my;
  std::string source_db = "marovent_tunnel_source_" + suffix;
  std::string target_db = "marovent_tunnel_target_" + suffix;
  auto run = [&](const std::string& sql) {
    auto session = marovent::db::open_mysql_session(my.options(), std::chrono::seconds(10));
    ASSERT_TRUE(session) << session.error();
    ASSERT_EQ(mysql_query(session->get(), sql.c_str()), 0) << sql;
  };
  for (const auto& db : {source_db, target_db}) {
    run(fmt::format("DROP DATABASE IF EXISTS `{}`", db));
    run(fmt::format("CREATE DATABASE `{}`", db));
  }
  run("CREATE TABLE `" + source_db + "`.far_items (id int PRIMARY KEY)");
  // seq_1_to_500 is a virtual table of MariaDB's Sequence engine that yields the numbers 1 to 500.
  run("INSERT INTO `" + source_db + "`.far_items SELECT seq FROM seq_1_to_500");
  // Here the restore and the copy both run mariadb, so the copy overwrites the arguments the
  // restore recorded. The dump and restore options name their databases explicitly.
  copy_through_the_tunnel(
      {{{"db_type", "mariadb"},
        {"host", my.host},
        {"port", my.port},
        {"username", my.user},
        {"password", my.password},
        {"database", source_db},
        {"ssl_mode", "verify-full"},
        {"ssl_ca_path", my.ca_file}},
       target_db,
       "mysql_dump",
       "mysql_restore",
       "mysql_sync",
       {{"database", source_db},
        {"singleTransaction", true},
        {"noData", false},
        {"routines", true},
        {"triggers", true},
        {"events", false}},
       {{"database", target_db}, {"clean", true}},
       "mariadb-dump",
       "mariadb",
       "mariadb",
       "127.0.0.1",
       [&](const std::string& id) {
         run("INSERT INTO `" + source_db + "`.far_items VALUES (" + id + ")");
       },
       [&](const std::string& db) {
         auto session = marovent::db::open_mysql_session(my.options(), std::chrono::seconds(10));
         // ASSERT cannot be used in a lambda that returns a value, so the error text is returned
         // instead and shows up in the failed comparison.
         if (!session) return "error: " + session.error();
         return env::mysql_scalar(
             session->get(), "SELECT CONCAT(COUNT(*), '/', SUM(id)) FROM `" + db + "`.far_items");
       }});
  // Ends the live connection to the source database before that database is dropped.
  close_tunnels();
  for (const auto& db : {source_db, target_db}) run(fmt::format("DROP DATABASE `{}`", db));
}

}  // namespace
