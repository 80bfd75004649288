#include <gtest/gtest.h>

#include "../support/command_runner.hpp"
#include "../support/headless_app.hpp"
#include "../support/scratch_dir.hpp"
#include "db/tools/resolve_tool.hpp"
#include "fake_tools.hpp"

namespace {

using marovent::Json;

// The probes with PATH and the resource folder steered: fakes on PATH, shipped copies, both,
// neither.
class ToolProbes : public ::testing::Test {
 protected:
  ToolProbes() : saved_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    std::filesystem::create_directories(dir.path() / "bin");
    setenv("PATH", (dir.path() / "bin").c_str(), 1);
  }
  ~ToolProbes() override { setenv("PATH", saved_path_.c_str(), 1); }

  void on_path(const std::string& tool, const std::string& body) {
    write_script(dir.path() / "bin" / tool, body);
  }
  void shipped(const std::string& folder, const std::string& tool, const std::string& body) {
    std::filesystem::create_directories(dir.path() / "res" / folder);
    write_script(dir.path() / "res" / folder / tool, body);
  }
  Json probe(const std::string& command) {
    marovent::HeadlessApp app(dir.path() / "data", dir.path() / "res");
    marovent::test_support::CommandRunner run(app);
    auto reply = run(command);
    EXPECT_TRUE(reply) << reply.error();
    return reply ? *reply : Json();
  }
  std::string res(const std::string& folder, const std::string& tool) {
    return (dir.path() / "res" / folder / tool).string();
  }

  ScratchDir dir;

 private:
  std::string saved_path_;
};

TEST_F(ToolProbes, PgToolsBySourceWithSnakeCaseKeys) {
  on_path("pg_dump", "echo '  pg_dump (PostgreSQL) 15.18 '; exit 3");
  shipped("pg_tools", "pg_dump", "echo shipped");
  shipped("pg_tools", "pg_restore", "printf ''");
  EXPECT_EQ(probe("detect_pg_tools").dump(),
            Json({{"pg_dump_found", true},
                  {"pg_restore_found", true},
                  {"pg_dump_version", "pg_dump (PostgreSQL) 15.18"},
                  {"pg_restore_version", ""},
                  {"pg_dump_source", "system"},
                  {"pg_restore_source", "bundled"}})
                .dump());
}

TEST_F(ToolProbes, MySqlToolsWithCamelCaseKeys) {
  on_path("mariadb", "printf '\\377\\376'");
  // Under the MySQL names nothing counts.
  on_path("mysqldump", "echo mysqldump");
  std::filesystem::create_directories(dir.path() / "res" / "mysql_tools");
  std::ofstream(res("mysql_tools", "mariadb-dump")) << "not a program";
  EXPECT_EQ(probe("detect_mysql_tools").dump(), Json({{"mysqldumpFound", false},
                                                      {"mysqlFound", true},
                                                      {"mysqldumpVersion", nullptr},
                                                      {"mysqlVersion", nullptr},
                                                      {"mysqldumpSource", "bundled"},
                                                      {"mysqlSource", "system"}})
                                                    .dump());
}

TEST_F(ToolProbes, NothingAnywhere) {
  EXPECT_EQ(probe("detect_pg_tools").dump(), Json({{"pg_dump_found", false},
                                                   {"pg_restore_found", false},
                                                   {"pg_dump_version", nullptr},
                                                   {"pg_restore_version", nullptr},
                                                   {"pg_dump_source", nullptr},
                                                   {"pg_restore_source", nullptr}})
                                                 .dump());
  auto bare = marovent::db::resolve_mysql_tool(dir.path() / "res", "mariadb");
  EXPECT_EQ(bare.path, "mariadb");
  EXPECT_EQ(bare.source, std::nullopt);
  auto paths = marovent::db::resolve_tool_paths({});
  EXPECT_EQ(paths.psql, "psql");
}

TEST_F(ToolProbes, AProbeThatHangsIsKilled) {
  on_path("pg_dump", "exec /bin/sleep 600");
  auto probe = marovent::db::probe_version("pg_dump");
  EXPECT_TRUE(probe.started);
  EXPECT_EQ(probe.version, std::nullopt);
  EXPECT_EQ(marovent::db::resolve_tool({}, "pg_dump").source, "system");
}

TEST(PickTool, ByTheTable) {
  using marovent::db::pick_tool;
  EXPECT_EQ(pick_tool(true, "/r/pg_dump", "pg_dump").path, "pg_dump");
  EXPECT_EQ(pick_tool(true, "/r/pg_dump", "pg_dump").source, "system");
  EXPECT_EQ(pick_tool(false, "/r/pg_dump", "pg_dump").path, "/r/pg_dump");
  EXPECT_EQ(pick_tool(false, "/r/pg_dump", "pg_dump").source, "bundled");
  EXPECT_EQ(pick_tool(false, std::nullopt, "pg_dump").source, std::nullopt);
}

}  // namespace
