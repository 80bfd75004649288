#include "export/export_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
  std::string big(ExportFile::kBufferSize + 17, 'x');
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
      {dir.path() / "folder", "cannot create file: Is a directory", false},
      {dir.path().string() + "/folder/", "cannot create file: Is a directory", false},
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

}  // namespace
}  // namespace marovent::exports
