#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/source_tree.hpp"
#include "job_app.hpp"

// An executable shell script.
inline void write_script(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Where the tests of how a backup replaces its file put it: a file in "real/", a link to that
// file, and a pipe, which is never to be replaced.
struct BackupPlaces {
  std::filesystem::path file, link, fifo;
};
inline BackupPlaces backup_places(const std::filesystem::path& dir, const std::string& extension) {
  std::filesystem::create_directory(dir / "real");
  BackupPlaces places{dir / "real" / ("backup" + extension), dir / ("link" + extension),
                      dir / ("pipe" + extension)};
  std::filesystem::create_symlink("real/backup" + extension, places.link);
  if (::mkfifo(places.fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  return places;
}

// The permission bits of the file at `path`, through links; the type bits with `lstat`.
inline mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
inline bool is_named_pipe(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// The job commands against fake client tools (fixtures/jobs/fake_tool.sh under each tool's
// name), whose records the test reads back.
class FakeToolsTest : public JobAppTest {
 protected:
  FakeToolsTest() : original_path(std::getenv("PATH") ? std::getenv("PATH") : "") {
    bin = dir.path() / "bin";
    log = dir.path() / "log";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(log);
    for (const char* tool : {"pg_dump", "pg_restore", "psql", "mariadb-dump", "mariadb"}) {
      std::filesystem::copy_file(marovent::test_support::fixtures_dir() + "/jobs/fake_tool.sh",
                                 bin / tool);
      std::filesystem::permissions(bin / tool, std::filesystem::perms::owner_all);
    }
    setenv("FAKE_LOG", log.c_str(), 1);
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  ~FakeToolsTest() override {
    setenv("PATH", original_path.c_str(), 1);
    unsetenv("FAKE_LOG");
  }

  // The search path holds only the fakes of `tools` and the commands the fakes use.
  void only_tools(const std::vector<std::string>& tools) {
    std::filesystem::path some = dir.path() / "some";
    std::filesystem::create_directories(some);
    for (const char* command : {"mkdir", "env", "cat", "stat", "cp"})
      std::filesystem::create_symlink(std::filesystem::path("/usr/bin") / command, some / command);
    for (const auto& tool : tools) std::filesystem::copy_file(bin / tool, some / tool);
    setenv("PATH", some.c_str(), 1);
  }
  // What the fake `tool` does after recording.
  void behave(const std::string& tool, const std::string& script) {
    std::ofstream(log / (tool + ".sh")) << script << "\n";
  }
  std::string recorded(const std::string& tool, const std::string& what) const {
    std::ifstream in(log / tool / what);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> argv(const std::string& tool) const {
    std::vector<std::string> lines;
    std::istringstream in(recorded(tool, "argv"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool ran(const std::string& tool) const { return std::filesystem::exists(log / tool); }
  // A tool can never wait for a person: it ran in a session of its own (its id is its process
  // id), without a terminal, its input from `input` (/dev/null where it is given none).
  void expect_no_terminal(const std::string& tool, const std::string& input = "/dev/null") const {
    std::istringstream session(recorded(tool, "session"));
    std::string pid, sid, terminal;
    session >> pid >> sid >> terminal;
    EXPECT_EQ(sid, pid) << tool << ": a session of its own";
    EXPECT_EQ(terminal, "0") << tool << ": no terminal";
    EXPECT_EQ(recorded(tool, "input"), input + "\n") << tool;
  }
  // The option file a MySQL tool was given: a pipe it inherited, so no password rests in a
  // file, and nothing in MYSQL_PWD.
  void expect_option_pipe(const std::string& tool) const {
    EXPECT_EQ(recorded(tool, "optkind"), "fifo\n") << tool;
    EXPECT_TRUE(std::regex_match(recorded(tool, "optpath"), std::regex("/dev/fd/[0-9]+\n")))
        << tool << ": " << recorded(tool, "optpath");
    EXPECT_EQ(recorded(tool, "env").find("MYSQL_PWD"), std::string::npos) << tool;
  }

  // A saved connection without a port, as an older catalog may hold one.
  void unset_port(const std::string& id) {
    auto store = state->store.lock();
    ASSERT_TRUE(store);
    auto done = (*store)->with_connection([&](marovent::db::SqliteConnection& db) {
      return db.execute("UPDATE connections SET port = NULL WHERE id = '" + id + "'");
    });
    ASSERT_TRUE(done) << done.error();
  }

  std::string original_path;  // the real tools
  std::filesystem::path bin, log;
};
