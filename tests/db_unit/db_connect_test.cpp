/*
 * Runs connect, refresh and disconnect against a started app, using SQLite files where a real
 * connection is needed. A successful connect leaves an entry in the pool and a cancel handle under
 * the same id, and the tests check that the two appear and vanish together, whether through
 * disconnect or eviction. Refused configs must leave nothing behind. The last test goes through
 * the command registry instead, to cover how JSON arguments reach these functions.
 */
#include <gtest/gtest.h>

#include "app/command_table.hpp"
#include "commands/registrations.hpp"
#include "drivers/sqlite/live.hpp"
#include "lib/command_builder.hpp"
#include "sqlite3.h"
#include "started_app.hpp"

namespace marovent::commands {
namespace {

using test_support::config_json;
using test_support::config_of;
using test_support::StartedApp;

Result<Json> connect(StartedApp& app, const std::string& id, const Json& config) {
  return db_connect(app.state(), id, config_of(config));
}

struct Refused {
  Json config;
  std::string error;
};

// Rows share one app and one id, so anything left by an earlier refusal would show in the checks
// after the loop.
TEST(DbConnect, RefusesBeforeDiallingAnything) {
  StartedApp app;
  std::vector<Refused> cases{
      {config_json({{"db_type", "PostgreSQL"}, {"host", "localhost"}}),
       "Database type 'PostgreSQL' not yet supported for DB viewer"},
      {config_json({{"db_type", "redis"}, {"host", "localhost"}}),
       "Database type 'redis' not yet supported for DB viewer"},
      {config_json({{"db_type", "mysql"}, {"host", " \t "}}), "host is required"},
      {config_json({{"db_type", "mariadb"}, {"host", ""}, {"ssh_host", "bastion"}}),
       "host is required"},
      {config_json({{"db_type", "postgresql"}, {"host", "localhost"}, {"port", 70000}}),
       "port must be an integer between 1 and 65535"},
      {config_json({{"db_type", "mysql"}, {"host", "localhost"}, {"port", 0}}),
       "port must be an integer between 1 and 65535"},
      {config_json({{"db_type", "postgresql"},
                    {"host", "localhost"},
                    {"ssh_host", "bastion"},
                    {"ssh_port", 70000}}),
       "ssh_port must be an integer between 1 and 65535"},
      {config_json({{"db_type", "postgresql"},
                    {"host", "localhost"},
                    {"ssl_mode", "verify-full"},
                    {"ssl_cert_path", "/nowhere/c.crt"}}),
       "both ssl_cert_path and ssl_key_path must be set for client auth"},
      {config_json({{"db_type", "postgresql"}, {"host", "localhost"}, {"ssl_mode", "verify-ca"}}),
       "ssl_ca_path is required for verify-ca / verify-full"},
      // The tunnel's failure comes through the rule as it is, with no wording around it.
      {config_json({{"db_type", "postgresql"},
                    {"host", "localhost"},
                    {"ssh_host", "127.0.0.1"},
                    {"ssh_port", 1},
                    {"ssh_user", "u"}}),
       "connect ssh host: Connection refused"},
      {config_json({{"db_type", "mysql"},
                    {"host", "localhost"},
                    {"ssh_host", "127.0.0.1"},
                    {"ssh_port", 1}}),
       "SSH user is required for an SSH tunnel"},
  };
  for (const auto& c : cases) {
    auto r = connect(app, "c1", c.config);
    ASSERT_FALSE(r) << c.config.dump();
    EXPECT_EQ(r.error(), c.error) << c.config.dump();
  }
  // A refusal must leave no pool entry, no cancel handle and no tunnel.
  EXPECT_TRUE(app.pool_ids().empty());
  EXPECT_FALSE(app.state().cancel.get("c1"));
  EXPECT_EQ((*app.state().ssh.lock())->size(), 0u);
}

TEST(DbConnect, SqliteCreatesAMissingFileAndRegistersEverything) {
  StartedApp app;
  auto file = app.dir() / "new.db";
  ASSERT_TRUE(connect(
      app, "s1",
      config_json({{"db_type", "sqlite"}, {"host", file.string()}, {"ssh_host", "bastion"}})));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(app.in_pool("s1"));
  auto cancel = app.state().cancel.get("s1");
  ASSERT_TRUE(cancel);
  // The handle kept for an id depends on the driver; SQLite's interrupts the open connection.
  EXPECT_TRUE(std::holds_alternative<db::SqliteInterrupt>(*cancel));
  EXPECT_EQ((*app.state().ssh.lock())->size(), 0u);  // SSH fields are ignored for SQLite

  auto live = std::get<std::shared_ptr<db::SqliteLive>>(*app.live("s1"));
  // The connection is shared with whatever else holds this entry, so its mutex is held while it is
  // used.
  std::lock_guard lock(live->mutex);
  // SQLite sets foreign key enforcement per connection and leaves it off in a default build, so it
  // has to be read on this very connection, not on a second one to the same file.
  auto fk = live->connection.prepare("PRAGMA foreign_keys");
  // The step must yield a row before the column can be read.
  ASSERT_TRUE(fk && *fk->step());
  EXPECT_EQ(fk->column_int64(0), 1);
}

TEST(DbConnect, SqliteDirectoryFailsWithSqlitesText) {
  StartedApp app;
  auto r = connect(app, "s1", config_json({{"db_type", "sqlite"}, {"host", app.dir().string()}}));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Connection failed: ")) << r.error();
  // SQLite words the rest, so the test asks only that something follows the prefix.
  EXPECT_GT(r.error().size(), std::string("Connection failed: ").size());
  EXPECT_FALSE(app.in_pool("s1"));
}

TEST(DbConnect, RefreshAndDisconnect) {
  StartedApp app;
  auto& s = app.state();
  EXPECT_EQ(refresh_connection(s, "s1").error(), "Connection not found");
  // Disconnecting an unknown id succeeds with null, so callers may repeat it; refreshing one is an
  // error.
  EXPECT_EQ(db_disconnect(s, "s1"), Json());
  ASSERT_TRUE(connect(
      app, "s1", config_json({{"db_type", "sqlite"}, {"host", (app.dir() / "a.db").string()}})));
  EXPECT_EQ(refresh_connection(s, "s1"), Json());
  EXPECT_EQ(db_disconnect(s, "s1"), Json());
  EXPECT_FALSE(app.in_pool("s1"));
  // The cancel handle has to go with the pool entry, or a later cancel would find a connection
  // that is already closed.
  EXPECT_FALSE(s.cancel.get("s1"));
  EXPECT_EQ(refresh_connection(s, "s1").error(), "Connection not found");
}

TEST(DbConnect, SixthConnectionEvictsTheLeastRecentlyUsed) {
  StartedApp app;
  // A failed ASSERT leaves only this lambda, not the test, so the steps after a failed open still
  // run.
  auto open = [&](const std::string& id) {
    ASSERT_TRUE(connect(
        app, id,
        config_json({{"db_type", "sqlite"}, {"host", (app.dir() / (id + ".db")).string()}})));
  };
  for (const char* id : {"a", "b", "c", "d", "e"}) open(id);
  // The order goes from a b c d e to b c d e a, so opening f pushes out b and leaves c d e a f.
  ASSERT_TRUE(refresh_connection(app.state(), "a"));  // a becomes the most recently used
  open("f");
  EXPECT_EQ(app.pool_ids(), (std::vector<std::string>{"c", "d", "e", "a", "f"}));
  // Eviction has to drop the cancel handle too, just as a disconnect does.
  EXPECT_FALSE(app.state().cancel.get("b"));
  EXPECT_TRUE(app.state().cancel.get("a"));
}

TEST(DbConnect, ReopeningReplacesTheConnection) {
  StartedApp app;
  auto cfg = config_json({{"db_type", "sqlite"}, {"host", (app.dir() / "a.db").string()}});
  ASSERT_TRUE(connect(app, "a", cfg));
  // Held weakly, so the test itself does not keep the first connection open.
  std::weak_ptr<db::SqliteLive> first = std::get<std::shared_ptr<db::SqliteLive>>(*app.live("a"));
  ASSERT_TRUE(connect(app, "a", cfg));
  // Reopening under the same id must release every strong reference to the old connection, and the
  // id appears once in the pool.
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(app.pool_ids(), std::vector<std::string>{"a"});
}

TEST(DbViewerRegistry, RowsExtractTheirArguments) {
  Registry registry;
  register_live_commands(registry);
  // Built apart from the local registry, so the names are looked up in both: registered here and
  // present in the table as well.
  auto table = build_command_table();
  for (const char* name : {"db_connect", "db_disconnect", "refresh_connection"}) {
    const Command* command = registry.find(name);
    ASSERT_TRUE(command) << name;
    EXPECT_EQ(command->mode, Mode::Async);
    EXPECT_TRUE(table.find(name)) << name;
  }
  StartedApp app;
  CommandContext ctx{&app.state(), nullptr};
  // The body is called directly with raw JSON, so the argument errors are seen as a caller gets
  // them.
  auto missing = registry.find("db_connect")->body(ctx, Json{{"connectionId", "x"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `config` for command `db_connect`: command db_connect missing "
            "required key config");
  // Here `config` is present but cannot be read, so the config reader's own text follows the same
  // prefix.
  auto bad = registry.find("db_connect")
                 ->body(ctx, Json{{"connectionId", "x"}, {"config", Json{{"host", "h"}}}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid args `config` for command `db_connect`: missing field `db_type`");
  // The array form of a config works through a command as well: type, path and 15 nulls make the
  // required 17 values.
  auto ok =
      registry.find("db_connect")
          ->body(ctx, Json{{"connectionId", "x"},
                           {"config", Json::array({"sqlite", (app.dir() / "x.db").string(), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr})}});
  ASSERT_TRUE(ok) << ok.error();
  // The id given as `connectionId` is the one the pool uses.
  EXPECT_TRUE(app.in_pool("x"));
}

}  // namespace
}  // namespace marovent::commands
