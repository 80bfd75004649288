#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "drivers/sqlite/connection.hpp"
#include "fake_tools.hpp"

namespace {

using marovent::Json;

// This process's standard output on a file for as long as it lives, as the program's output is
// its log file.
class OutputToFile {
 public:
  explicit OutputToFile(const std::filesystem::path& file) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~OutputToFile() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

ino_t inode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class JobOutputs : public FakeToolsTest {};

// A backup goes only where the user meant a file: not into the program's own output (which
// /dev/stdout and /proc/self/fd/1 lead to), not over the file of a database the program has
// open (its own catalog here), not to a name the file system cannot hold. Each is refused
// before any tool runs, and nothing is written.
TEST_F(JobOutputs, SystemPlacesOpenDatabasesAndLongNamesAreRefused) {
  std::filesystem::path database = dir.path() / "shop.db";
  {
    auto db = marovent::db::SqliteConnection::open(database.string(),
                                                   marovent::db::sqlite_read_write_create_flags());
    ASSERT_TRUE(db && db->execute("CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
  }
  std::string pg = save({{"db_type", "postgresql"}, {"host", "db1"}});
  std::string mysql = save({{"db_type", "mariadb"}, {"host", "db1"}});
  std::string sqlite = save({{"db_type", "sqlite"}, {"host", database.string()}});
  using Backup = std::function<Json(const std::string&)>;
  const std::pair<const char*, Backup> backups[] = {
      {"pg_dump",
       [&](const std::string& file) {
         return job("pg_dump",
                    {{"connectionId", pg},
                     {"options", {{"format", "custom"}, {"filePath", file}, {"noOwner", true}}}});
       }},
      {"mariadb-dump",
       [&](const std::string& file) {
         return job("mysql_dump", {{"connectionId", mysql},
                                   {"options",
                                    {{"database", "shop"},
                                     {"filePath", file},
                                     {"singleTransaction", true},
                                     {"noData", false},
                                     {"routines", true},
                                     {"triggers", true},
                                     {"events", false}}}});
       }},
      {"sqlite",
       [&](const std::string& file) {
         return job("sqlite_dump", {{"connectionId", sqlite}, {"options", {{"filePath", file}}}});
       }},
  };
  std::filesystem::path catalog = dir.path() / "data" / "marovent.db";
  const ino_t catalog_inode = inode_of(catalog);
  ASSERT_NE(catalog_inode, 0u);
  std::filesystem::path log = dir.path() / "program.log";
  std::ofstream(log) << "log\n";
  const std::string system = "a place of the system (/proc, /dev)";
  struct Case {
    std::string path, reason;
  };
  const Case cases[] = {
      {"/dev/stdout", system},
      {"/proc/self/fd/1", system},
      {catalog.string(), "the file of an open database"},
      {(dir.path() / std::string(300, 'n')).string(), "File name too long"},
  };
  for (const auto& [tool, backup] : backups) {
    for (const auto& c : cases) {
      Json event;
      {
        OutputToFile output(log);
        event = backup(c.path);
      }
      EXPECT_EQ(event["status"], "failed") << tool << c.path;
      EXPECT_EQ(error_of(event), "cannot create \"" + c.path + "\": " + c.reason) << tool;
    }
    EXPECT_FALSE(ran(tool)) << tool;
  }
  EXPECT_EQ(bytes_of(log), "log\n");
  EXPECT_EQ(inode_of(catalog), catalog_inode);
  EXPECT_TRUE(call("get_connections", Json::object()));
}

}  // namespace
