#include "export/export_file.hpp"

#include "drivers/sqlite/connection.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "../support/file_probe.hpp"
#include "../support/scratch_dir.hpp"

namespace marovent::exports {
namespace {

namespace fs = std::filesystem;

using test_support::in_child;
using test_support::names_in;
using test_support::read_file;
using test_support::write_file;

TEST(ExportFile, CommitReplacesTheTargetWithEverythingWritten) {
  ScratchDir dir;
  auto target = dir.path() / "out.csv";
  write_file(target, "old contents that are longer than the new ones\n");
  mode_t old_umask = ::umask(022);
  auto file = ExportFile::create(target.string());
  ::umask(old_umask);
  ASSERT_TRUE(file) << file.error();
  // More than the buffer holds, in pieces and in one piece larger than the buffer.
  std::string expected = "a,b\n";
  ASSERT_TRUE(file->write("a,b\n"));
  // Each position its own byte, so that a piece written twice or left out shows.
  std::string big(ExportFile::kBufferSize + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  ASSERT_TRUE(file->write(big));
  expected += big;
  std::string row(1000, 'r');
  for (int i = 0; i < 9000; ++i) {
    ASSERT_TRUE(file->write(row));
    expected += row;
  }
  // Nothing is at the target until the commit.
  EXPECT_EQ(read_file(target), "old contents that are longer than the new ones\n");
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(read_file(target), expected);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.csv"});
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(ExportFile, DroppedWithoutCommitLeavesTheFolderAsItWas) {
  ScratchDir dir;
  auto target = dir.path() / "out.json";
  write_file(target, "keep");
  {
    auto file = ExportFile::create(target.string());
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("[{\"a\":1}"));
    EXPECT_EQ(names_in(dir.path()).size(), 2u);
  }
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.json"});

  // Also when there was nothing at the target.
  auto fresh = dir.path() / "new.json";
  { ASSERT_TRUE(ExportFile::create(fresh.string())); }
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.json"});
}

TEST(ExportFile, CreationFailuresNameTheSystemsReason) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "folder");
  fs::create_directory(dir.path() / "locked");
  write_file(dir.path() / "locked" / "old.csv", "old");
  // Everyone may look into the folders, no one but root write into "locked".
  auto look = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
              fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir.path(), look);
  fs::permissions(dir.path() / "locked", look & ~fs::perms::owner_write);
  struct Case {
    fs::path path;
    std::string error;
    bool needs_permissions;
  };
  const Case cases[] = {
      {dir.path() / "missing" / "out.csv", "cannot create file: No such file or directory", false},
      {dir.path() / "folder", "not a regular file: " + (dir.path() / "folder").string(), false},
      {dir.path().string() + "/folder/", "not a regular file: " + dir.path().string() + "/folder/",
       false},
      {dir.path().string() + "/absent/", "cannot create file: Is a directory", false},
      {dir.path() / "locked" / "old.csv", "cannot create file: Permission denied", true},
  };
  for (const auto& c : cases) {
    auto create_error = [&] {
      auto file = ExportFile::create(c.path.string());
      return file ? std::string("created") : file.error();
    };
    // Root writes anywhere: the refusal is seen as an ordinary user.
    std::string error = c.needs_permissions && ::geteuid() == 0 ? in_child([&] {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("no user");
      return create_error();
    })
                                                                : create_error();
    EXPECT_EQ(error, c.error) << c.path;
  }
  EXPECT_EQ(read_file(dir.path() / "locked" / "old.csv"), "old");
  EXPECT_EQ(names_in(dir.path() / "locked"), std::set<std::string>{"old.csv"});
  EXPECT_TRUE(names_in(dir.path() / "folder").empty());
  fs::permissions(dir.path() / "locked", fs::perms::owner_all);
}

// What leads into /proc or /dev (this process's own output among them), the file of an open
// database and a name the file system cannot hold are refused before anything is made.
TEST(ExportFile, RefusesSystemPlacesOpenDatabasesAndNamesTooLong) {
  ScratchDir dir;
  // A descriptor of this process on a regular file, as its output is when it goes to a log.
  auto log = dir.path() / "log";
  write_file(log, "log");
  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string descriptor = std::to_string(fd);
  fs::create_directory_symlink("/proc/self", dir.path() / "self");
  fs::create_symlink("/dev/fd/" + descriptor, dir.path() / "out.csv");
  auto database = (dir.path() / "open.db").string();
  auto open = db::SqliteConnection::open(database, db::sqlite_read_write_create_flags());
  ASSERT_TRUE(open) << open.error();
  ASSERT_TRUE(open->execute("CREATE TABLE kept (x); INSERT INTO kept VALUES (1)"));
  const std::string before = read_file(database);
  struct Case {
    std::string path, reason;
  };
  const std::string system = "a place of the system (/proc, /dev)";
  const Case cases[] = {
      {"/dev/fd/" + descriptor, system},
      {"/proc/self/fd/" + descriptor, system},
      {(dir.path() / "out.csv").string(), system},
      {(dir.path() / "self" / "fd" / descriptor).string(), system},
      {"/dev/marovent-new-file", system},
      {database, "the file of an open database"},
  };
  for (const auto& c : cases) {
    auto file = ExportFile::create(c.path);
    EXPECT_EQ(file ? std::string("created") : file.error(),
              "cannot create \"" + c.path + "\": " + c.reason);
  }
  auto too_long = ExportFile::create((dir.path() / std::string(256, 'n')).string());
  EXPECT_EQ(too_long ? std::string("created") : too_long.error(),
            "cannot create file: File name too long");
  ::close(fd);
  EXPECT_EQ(read_file(database), before);
  EXPECT_EQ(read_file(log), "log");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"log", "open.db", "out.csv", "self"}));
  // Closed, the database is a file like any other.
  *open = db::SqliteConnection::open(":memory:", db::sqlite_read_write_create_flags()).value();
  EXPECT_TRUE(ExportFile::create(database));
}

TEST(ExportFile, TheLongestNameAFolderTakesIsWritten) {
  ScratchDir dir;
  auto target = dir.path() / std::string(255, 'n');
  auto file = ExportFile::create(target.string());
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->write("x"));
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(read_file(target), "x");
}

// The last write-out fails (here: the file size limit is reached): the commit reports the
// system's text, the file at the target is still the old one and no new file is left.
TEST(ExportFile, AFailedFinalFlushLeavesTheOldFileAndNothingElse) {
  ScratchDir dir;
  auto target = dir.path() / "out.csv";
  const std::string old = "the file that was there before\n";
  write_file(target, old);

  std::string outcome = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto file = ExportFile::create(target.string());
    if (!file) return file.error();
    // Stays in the buffer: only the commit writes it out.
    if (!file->write(std::string(2 << 20, 'x'))) return std::string("write failed");
    auto committed = file->commit();
    return committed ? std::string("committed") : committed.error();
  });
  EXPECT_EQ(outcome, std::strerror(EFBIG));
  EXPECT_EQ(read_file(target), old);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.csv"});
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

Result<void> export_text(const std::string& path, std::string_view bytes) {
  auto file = ExportFile::create(path);
  if (!file) return fail(std::move(file.error()));
  if (auto written = file->write(bytes); !written) return written;
  return file->commit();
}

// What is not a regular file is never replaced by one: not a device, a pipe, a socket or a
// folder. A path with a NUL would be cut short by the system and write a file of another name.
TEST(ExportFile, RefusesTargetsThatAreNoRegularFileAndPathsWithANul) {
  ScratchDir dir;
  auto fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto socket_path = dir.path() / "sock";
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink("/dev/null", dir.path() / "to-null");
  const std::string with_nul = dir.path().string() + std::string("/a\0b.csv", 8);
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"/dev/null", "not a regular file: /dev/null"},
      {fifo.string(), "not a regular file: " + fifo.string()},
      {socket_path.string(), "not a regular file: " + socket_path.string()},
      {(dir.path() / "folder").string(), "not a regular file: " + (dir.path() / "folder").string()},
      {(dir.path() / "to-null").string(),
       "not a regular file: " + (dir.path() / "to-null").string()},
      {with_nul, "Export path must not hold a NUL character"},
  };
  for (const auto& c : cases) {
    auto file = ExportFile::create(c.path);
    EXPECT_EQ(file ? std::string("created") : file.error(), c.error) << c.path;
  }
  ::close(sock);
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
  EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
  EXPECT_TRUE(S_ISSOCK(mode_of(socket_path)));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "to-null"));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"pipe", "sock", "folder", "to-null"}));
}

// A link stays a link, the file it names gets the rows, and the new file beside it keeps the
// mode of the one it replaces, also a private one, whatever the umask.
TEST(ExportFile, FollowsLinksAndKeepsTheReplacedFilesMode) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "real");
  auto secret = dir.path() / "real" / "secret.csv";
  write_file(secret, "old");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  auto shared = dir.path() / "shared.csv";
  write_file(shared, "old");
  ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
  fs::create_symlink("real/secret.csv", dir.path() / "link.csv");
  fs::create_symlink("link.csv", dir.path() / "link-to-link.csv");
  fs::create_symlink("real/new.csv", dir.path() / "dangling.csv");

  mode_t old_umask = ::umask(022);
  ASSERT_TRUE(export_text((dir.path() / "link-to-link.csv").string(), "rows"));
  ASSERT_TRUE(export_text(shared.string(), "shared rows"));
  ASSERT_TRUE(export_text((dir.path() / "dangling.csv").string(), "new rows"));
  ::umask(old_umask);

  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link-to-link.csv"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.csv"));
  EXPECT_EQ(read_file(secret), "rows");
  EXPECT_EQ(mode_of(secret) & 07777, 0600u);
  EXPECT_EQ(read_file(shared), "shared rows");
  EXPECT_EQ(mode_of(shared) & 07777, 0664u);
  EXPECT_EQ(read_file(dir.path() / "real" / "new.csv"), "new rows");
  EXPECT_EQ(mode_of(dir.path() / "real" / "new.csv") & 07777, 0644u);
  EXPECT_EQ(names_in(dir.path() / "real"), (std::set<std::string>{"secret.csv", "new.csv"}));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"real", "shared.csv", "link.csv",
                                                         "link-to-link.csv", "dangling.csv"}));
}

}  // namespace
}  // namespace marovent::exports
