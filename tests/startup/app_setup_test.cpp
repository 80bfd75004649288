/*
 * Runs app_setup against a headless application and checks what it leaves on disk and in the
 * application's state. Each test builds its data directory under a fresh scratch directory, calls
 * app_setup, then reads marovent.db through a separate connection or inspects app.state().
 * Directory errors come back as a result and leave the state null, while an unusable catalog ends
 * the process, so that case runs as a death test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "../store/catalog_files.hpp"
#include "../support/headless_app.hpp"
#include "app/startup.hpp"
#include "lib/app_state.hpp"

namespace marovent {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::rows;

const std::vector<std::string> kAllVersions = {"2", "3", "4", "5", "6", "7", "8"};

// Directory iteration has no defined order, so the names are sorted to make two listings
// comparable. A missing directory throws.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

TEST(AppSetup, FirstStartCreatesTheDataDirWithItsParentsAndACatalog) {
  ScratchDir home;
  // Two levels above the data directory are missing, so creating only the last one would fail.
  auto data_dir = home.path() / "missing" / "share" / "dev.marovent.app";
  HeadlessApp app(data_dir);
  auto done = app_setup(app);
  ASSERT_TRUE(done) << done.error();

  ASSERT_TRUE(fs::is_directory(data_dir));
  EXPECT_EQ(rows(data_dir / "marovent.db", "SELECT version FROM schema_version ORDER BY 1"),
            kAllVersions);
  ASSERT_NE(app.state(), nullptr);
  auto pools = app.state()->pools.lock();
  EXPECT_EQ(pools->max(), 5u);
  EXPECT_EQ(pools->size(), 0u);
  EXPECT_TRUE(pools->on_evict);
}

TEST(AppSetup, ASecondStartAddsNothing) {
  ScratchDir home;
  auto data_dir = home.path() / "dev.marovent.app";
  {
    HeadlessApp first(data_dir);
    ASSERT_TRUE(app_setup(first));
  }
  // The first application is already torn down here, so the snapshot shows what a finished run
  // leaves behind.
  auto files = listing(data_dir);
  auto schema = test_support::schema_of(data_dir / "marovent.db");
  HeadlessApp second(data_dir);
  ASSERT_TRUE(app_setup(second));
  EXPECT_EQ(listing(data_dir), files);
  EXPECT_EQ(test_support::schema_of(data_dir / "marovent.db"), schema);
  EXPECT_EQ(rows(data_dir / "marovent.db", "SELECT version FROM schema_version ORDER BY 1"),
            kAllVersions);
}

// The saved connections are read ahead on a worker thread, which must not own the state: else
// the state could go last there, after the program's own teardown, with its tunnels stopped on
// that thread. The program's teardown is where the state goes, whenever the read ends.
TEST(AppSetup, TheStateGoesWithTheProgramWhileTheConnectionsAreStillReadAhead) {
  ScratchDir home;
  // Declared outside the block because the tunnel's callback writes to it while the application is
  // being destroyed.
  std::vector<std::thread::id> stopped_on;
  {
    HeadlessApp app(home.path() / "dev.marovent.app");
    ASSERT_TRUE(app_setup(app));
    // Declared after the application, so this guard is released before the teardown that stops the
    // tunnel begins.
    auto ssh = app.state()->ssh.lock();
    ASSERT_TRUE(ssh);
    (*ssh)->insert_tunnel(
        "A", Tunnel([&stopped_on] { stopped_on.push_back(std::this_thread::get_id()); }, 40001));
  }
  // One entry with this thread's id proves both that the tunnel was stopped exactly once and that
  // no worker did it.
  EXPECT_EQ(stopped_on, std::vector{std::this_thread::get_id()});
}

TEST(AppSetup, DirectoryFailuresAreReturnedWithTheirReason) {
  ScratchDir home;
  // A regular file used as a parent makes directory creation fail whatever the user's permissions
  // are.
  auto file = home.path() / "plain-file";
  std::ofstream(file) << "x";
  struct Case {
    std::optional<fs::path> data_dir;
    std::string error;
  };
  for (const auto& c : {Case{std::nullopt, "failed to resolve app data dir: unknown path"},
                        Case{file / "dev.marovent.app",
                             "failed to create app data dir: Not a "
                             "directory"}}) {
    HeadlessApp app(c.data_dir);
    auto done = app_setup(app);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), c.error);
    EXPECT_EQ(app.state(), nullptr);
  }
}

// An unusable catalog stops the program at once; it must not be "repaired" on the way.
TEST(AppSetupDeathTest, AnUnopenableCatalogStopsTheProgramAndIsLeftAlone) {
  ScratchDir home;
  auto as_directory = home.path() / "dir-case";
  fs::create_directories(as_directory / "marovent.db");
  auto not_a_database = home.path() / "file-case";
  fs::create_directories(not_a_database);
  // The content must not be empty: SQLite accepts an empty file as a new database, but rejects
  // 4096 bytes without its header.
  const std::string junk(4096, '#');
  std::ofstream(not_a_database / "marovent.db", std::ios::binary) << junk;

  struct Case {
    fs::path data_dir;
    std::string message;
  };
  for (const auto& c : {Case{as_directory, "failed to open db: unable to open database file: " +
                                               (as_directory / "marovent.db").string()},
                        Case{not_a_database, "failed to open db: file is not a database"}}) {
    // The block runs in a child process. Reaching exit(0) means app_setup returned, which fails
    // the expected code 1. Eq compares the whole of stderr, so extra output fails too.
    EXPECT_EXIT(
        {
          HeadlessApp app(c.data_dir);
          (void)app_setup(app);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(c.message + "\n"));
  }
  EXPECT_TRUE(fs::is_empty(as_directory / "marovent.db"));
  EXPECT_EQ(read_file(not_a_database / "marovent.db"), junk);
  EXPECT_EQ(listing(not_a_database), std::vector<std::string>{"marovent.db"});
}

}  // namespace
}  // namespace marovent
