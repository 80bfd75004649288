/*
 * Checks how the program finds outside database tools and reads their version. The fixture builds
 * a scratch folder whose bin is the whole PATH and whose res stands in for the shipped tools, and
 * fills them with small scripts. Tests then go in either through a command run on a headless app,
 * or straight through the resolving and probing functions, and compare path, source, found flag
 * and version. Presence and version are separate results: a tool can resolve to a place and still
 * fail to start, or start and give no version. The last tests need no fixture and check pure
 * functions and the command table.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "../support/command_runner.hpp"
#include "../support/headless_app.hpp"
#include "../support/scratch_dir.hpp"
#include "app/command_table.hpp"
#include "db/jobs/tools/resolve_tool.hpp"
#include "fake_tools.hpp"

namespace {

using marovent::Json;

// The probes with PATH and the resource folder steered: fakes on PATH, shipped copies, both,
// neither.
class ToolProbes : public ::testing::Test {
 protected:
  // An unset PATH is saved as an empty string, because a std::string must not be built from a null
  // pointer.
  ToolProbes() : saved_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    std::filesystem::create_directories(dir.path() / "bin");
    // PATH holds this one folder only, so no tool installed on the machine can leak into a result.
    // It is also why the scripts call programs such as /bin/sleep by their full path.
    setenv("PATH", (dir.path() / "bin").c_str(), 1);
  }
  // The environment belongs to the whole process, so later tests would otherwise inherit the
  // scratch PATH.
  ~ToolProbes() override { setenv("PATH", saved_path_.c_str(), 1); }

  void on_path(const std::string& tool, const std::string& body) {
    write_script(dir.path() / "bin" / tool, body);
  }
  void shipped(const std::string& folder, const std::string& tool, const std::string& body) {
    std::filesystem::create_directories(dir.path() / "res" / folder);
    write_script(dir.path() / "res" / folder / tool, body);
  }
  // Each call builds a new app, so it sees whatever the test has placed by then. A failed command
  // is reported here and gives a default Json, which then also fails the caller's comparison.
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
  // The padding around the text must be trimmed, and exit status 3 must not count against the
  // tool. The shipped pg_dump below has to lose to this one.
  on_path("pg_dump", "echo '  pg_dump (PostgreSQL) 15.18 '; exit 3");
  shipped("pg_tools", "pg_dump", "echo shipped");
  // A tool that runs and prints nothing is found with an empty version, which is distinct from the
  // null of a tool that gave no readable one.
  shipped("pg_tools", "pg_restore", "printf ''");
  EXPECT_EQ(probe("detect_pg_tools").dump(),
            Json({{"pg_dump_found", true},
                  {"pg_restore_found", true},
                  {"pg_dump_version", "pg_dump (PostgreSQL) 15.18"},
                  {"pg_restore_version", ""},
                  {"pg_dump_source", "system"},
                  {"pg_restore_source", "bundled"}})
                .dump());
  // A shipped copy runs from where it lies; a tool on the path by its bare name.
  EXPECT_EQ(marovent::db::resolve_tool(dir.path() / "res", "pg_restore").path,
            res("pg_tools", "pg_restore"));
  EXPECT_EQ(marovent::db::resolve_tool(dir.path() / "res", "pg_dump").path, "pg_dump");
}

// A job's tools resolve as the probes do: the system's first, then a shipped copy, else the
// bare name.
TEST_F(ToolProbes, AJobsToolsResolveAsTheProbes) {
  // A failing exit status still counts as present, so the shipped copy is not taken in its place.
  on_path("pg_dump", "exit 3");
  shipped("pg_tools", "pg_dump", "exit 0");
  shipped("pg_tools", "pg_restore", "exit 0");
  on_path("mariadb", "exit 0");
  shipped("mysql_tools", "mariadb-dump", "exit 0");
  auto pg = marovent::db::resolve_tool_paths(dir.path() / "res");
  EXPECT_EQ(pg.pg_dump, "pg_dump");
  EXPECT_EQ(pg.pg_restore, res("pg_tools", "pg_restore"));
  // psql is in neither place, so its bare name comes back.
  EXPECT_EQ(pg.psql, "psql");
  auto mysql = marovent::db::resolve_mysql_tool_paths(dir.path() / "res");
  EXPECT_EQ(mysql.dump, res("mysql_tools", "mariadb-dump"));
  EXPECT_EQ(mysql.client, "mariadb");
}

TEST_F(ToolProbes, MySqlToolsWithCamelCaseKeys) {
  // The shell's printf turns the octal escapes into the bytes 0xFF 0xFE, which are not valid
  // UTF-8: the tool is found, but its version is null.
  on_path("mariadb", "printf '\\377\\376'");
  // Under the MySQL names nothing counts.
  on_path("mysqldump", "echo mysqldump");
  std::filesystem::create_directories(dir.path() / "res" / "mysql_tools");
  // Written without execute permission, so it cannot be started. It still resolves as the bundled
  // copy, and so the reply pairs a source of "bundled" with found false.
  std::ofstream(res("mysql_tools", "mariadb-dump")) << "not a program";
  EXPECT_EQ(probe("detect_mysql_tools").dump(), Json({{"mysqldumpFound", false},
                                                      {"mysqlFound", true},
                                                      {"mysqldumpVersion", nullptr},
                                                      {"mysqlVersion", nullptr},
                                                      {"mysqldumpSource", "bundled"},
                                                      {"mysqlSource", "system"}})
                                                    .dump());
  EXPECT_EQ(marovent::db::resolve_mysql_tool(dir.path() / "res", "mariadb-dump").path,
            res("mysql_tools", "mariadb-dump"));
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
  // Without a resource folder the bare name is still the answer.
  auto paths = marovent::db::resolve_tool_paths({});
  EXPECT_EQ(paths.psql, "psql");
}

TEST_F(ToolProbes, AProbeThatHangsIsKilled) {
  // With exec, sleep takes the place of the shell, so the process that is killed is the one
  // holding the output open.
  on_path("pg_dump", "exec /bin/sleep 600");
  auto probe = marovent::db::probe_version("pg_dump");
  EXPECT_TRUE(probe.started);
  EXPECT_EQ(probe.version, std::nullopt);
  // A tool that hangs is still present on PATH, so resolving it gives "system" as before.
  EXPECT_EQ(marovent::db::resolve_tool({}, "pg_dump").source, "system");
}

// Peak resident memory of this process so far, in bytes.
long peak_rss() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in KiB. The value is a high-water mark that never falls, so callers
  // compare two readings.
  return usage.ru_maxrss * 1024L;
}

TEST_F(ToolProbes, AFloodingProbeKeepsItsFirstLines) {
  // 96 MiB on each stream, then a normal exit: read to the end, of which a few KiB are kept.
  on_path("pg_dump",
          "/usr/bin/yes 'pg_dump (PostgreSQL) 15.18' | /usr/bin/head -c 100663296; "
          "/usr/bin/head -c 100663296 /dev/zero >&2; exit 0");
  long before = peak_rss();
  auto probe = marovent::db::probe_version("pg_dump");
  // The limit is 32 MiB, a third of what either stream carries, so holding one stream whole would
  // exceed it.
  EXPECT_LT(peak_rss() - before, 32L << 20);
  EXPECT_TRUE(probe.started);
  ASSERT_TRUE(probe.version);
  EXPECT_LE(probe.version->size(), marovent::db::kVersionTextCap);
  // The line is 26 characters and a newline, 27 in all. The version ending in '8' below shows that
  // the text stops at the end of a whole line, without its newline.
  EXPECT_EQ(probe.version->substr(0, 27), "pg_dump (PostgreSQL) 15.18\n");
  EXPECT_EQ(probe.version->back(), '8');
}

// Ignored signals stay ignored across exec and in the background child, so only SIGKILL ends the
// two writers.
TEST_F(ToolProbes, AProbeThatFloodsForEverIsKilled) {
  // Both streams, and deaf to the polite signals: found, without a version.
  on_path("mariadb", "trap '' TERM HUP INT; /usr/bin/yes 'not a version' >&2 & exec /usr/bin/yes");
  EXPECT_EQ(probe("detect_mysql_tools").dump(), Json({{"mysqldumpFound", false},
                                                      {"mysqlFound", true},
                                                      {"mysqldumpVersion", nullptr},
                                                      {"mysqlVersion", nullptr},
                                                      {"mysqldumpSource", nullptr},
                                                      {"mysqlSource", "system"}})
                                                    .dump());
}

TEST(VersionText, OfWhatAProbePrinted) {
  using marovent::db::kVersionTextCap;
  using marovent::db::version_text;
  std::string line = "mariadb from 10.11.19-MariaDB\n";
  // Fills up with whole lines of 30 bytes until one more would pass the cap, which leaves fewer
  // than 30 bytes free.
  std::string lines;
  while (lines.size() + line.size() <= kVersionTextCap) lines += line;
  struct Case {
    std::string out;
    // Empty optional: no readable version. An empty string: the output was blank.
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"", ""},
      {" \n\t", ""},
      {"  psql (PostgreSQL) 15.18\n", "psql (PostgreSQL) 15.18"},
      {"a\nb\n", "a\nb"},
      {"caf\xc3\xa9\n", "caf\xc3\xa9"},
      {"\xff\xfe", std::nullopt},
      {"caf\xc3", std::nullopt},
      // Exactly the cap: all of it.
      {std::string(kVersionTextCap, 'v'), std::string(kVersionTextCap, 'v')},
      // Past the cap: the whole lines within it, even when the cut falls inside a character.
      {lines + "\xc3\xa9" + std::string(kVersionTextCap, 'x'), lines.substr(0, lines.size() - 1)},
      {"one\n" + std::string(kVersionTextCap, 'x'), "one"},
      {"\xff\n" + std::string(kVersionTextCap, 'x'), std::nullopt},
      // One line longer than the cap has no whole line within it.
      {std::string(kVersionTextCap + 1, 'x'), std::nullopt},
  };
  // Only the first 40 bytes are shown on failure, as some cases are longer than the cap.
  for (const auto& c : cases) EXPECT_EQ(version_text(c.out), c.version) << c.out.substr(0, 40);
}

// A probe waits for its tools for up to seconds, and a job command for three probes: on the
// executor, never on the thread that paints the window.
TEST(ToolCommands, RunOnTheExecutor) {
  auto table = marovent::build_command_table();
  for (const char* name : {"detect_pg_tools", "detect_mysql_tools", "pg_dump", "pg_restore",
                           "db_sync", "mysql_dump", "mysql_restore", "mysql_sync"}) {
    const auto* command = table.find(name);
    // Stops the test before a missing command's null pointer is read below.
    ASSERT_TRUE(command) << name;
    EXPECT_EQ(command->mode, marovent::Mode::Async) << name;
  }
}

TEST(PickTool, ByTheTable) {
  using marovent::db::pick_tool;
  // The flag decides first: true gives the bare name and "system" even though a shipped path is
  // passed. Only when it is false does the shipped path count, and with neither there is no
  // source.
  EXPECT_EQ(pick_tool(true, "/r/pg_dump", "pg_dump").path, "pg_dump");
  EXPECT_EQ(pick_tool(true, "/r/pg_dump", "pg_dump").source, "system");
  EXPECT_EQ(pick_tool(false, "/r/pg_dump", "pg_dump").path, "/r/pg_dump");
  EXPECT_EQ(pick_tool(false, "/r/pg_dump", "pg_dump").source, "bundled");
  EXPECT_EQ(pick_tool(false, std::nullopt, "pg_dump").source, std::nullopt);
}

}  // namespace
