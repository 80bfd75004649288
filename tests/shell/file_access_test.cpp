#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "../support/scratch_dir.hpp"
#include "shell_fixture.hpp"
#include "util/app_identity.hpp"

namespace marovent::shell {
namespace {

namespace fs = std::filesystem;

using testing_support::page_call;
using testing_support::run_until;
using testing_support::start_test_shell;

// A mount namespace of the test process's own, made before any thread starts: the small file
// systems the tests mount go with the process, however it ends. 0, or why not.
const int kPrivateMounts = [] {
  if (::unshare(CLONE_NEWNS) != 0) return errno;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
  return 0;
}();

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A tmpfs of `size` at `at`, unmounted when dropped.
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at);
    std::string options = std::string("size=") + size;
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0)
      ADD_FAILURE() << "cannot mount a tmpfs at " << at << ": " << std::strerror(errno)
                    << " (the test needs root)";
    else
      mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// Should an operation wait for the other end of the pipe at `path` (and, on the main thread,
// hold the whole window), this opens that end after a while and closes it again, so that the
// operation ends and the test fails rather than hangs. A writer then meets a closed pipe: the
// test process ignores SIGPIPE.
class LatePeer {
 public:
  explicit LatePeer(fs::path path)
      : thread_([this, path = std::move(path)](std::stop_token finished) {
          while (!finished.stop_requested()) {
            auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!finished.stop_requested() && std::chrono::steady_clock::now() < give_up)
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (finished.stop_requested()) return;
            // Both ends at once: on Linux this never waits, and it lets either side go on.
            int peer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
            if (peer >= 0) ::close(peer);
            ++stepped_in_;
          }
        }) {
    ::signal(SIGPIPE, SIG_IGN);
  }

  // How often an operation had to be let go on.
  int stepped_in() const { return stepped_in_; }

 private:
  std::atomic<int> stepped_in_ = 0;
  std::jthread thread_;  // last: it uses the count
};

// The window on a test page whose application folders are in a scratch folder.
class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto [variable, folder] :
         {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
          std::pair{"XDG_CACHE_HOME", "cache"}})
      ::setenv(variable, (scratch_.path() / folder).c_str(), 1);
    data_dir_ = scratch_.path() / "data" / kAppIdentifier;
    fs::create_directories(data_dir_);
    shell_ = start_test_shell(registry_);
    ASSERT_TRUE(shell_);
  }
  void TearDown() override { shell_.reset(); }

  Json save(const char* operation, const fs::path& path, const std::string& contents_js) {
    return page_call(shell_->web_view(), std::string("return await ipc('") + operation +
                                             "', {path: " + Json(path.string()).dump() +
                                             ", contents: " + contents_js + "});");
  }

  ScratchDir scratch_;
  fs::path data_dir_;
  Registry registry_;
  std::unique_ptr<Shell> shell_;
};

TEST_F(FileAccess, ASaveOnAFullDiskLeavesTheOldFileByteForByteAndSaysWhy) {
  ASSERT_EQ(kPrivateMounts, 0) << std::strerror(kPrivateMounts) << " (the test needs root)";
  fs::path folder = data_dir_ / "full";
  SmallFileSystem disk(folder, "192k");
  ASSERT_TRUE(disk.mounted());
  fs::path target = folder / "rows.xlsx";
  std::string old_bytes;
  for (int i = 0; i < 64 * 1024; ++i) old_bytes.push_back(static_cast<char>((i * 7) % 251));
  std::ofstream(target, std::ios::binary) << old_bytes;

  struct Case {
    const char* operation;
    std::string contents_js;  // larger than the room left
  };
  const Case cases[] = {
      {"plugin:fs|write_text_file", "'x'.repeat(300 * 1024)"},
      {"plugin:fs|write_file", "'A'.repeat(400 * 1024)"},  // 300 KiB of zero bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        save(c.operation, target, c.contents_js),
        Json({{"err", "failed to write file " + target.string() + ": " + std::strerror(ENOSPC)}}))
        << c.operation;
    EXPECT_TRUE(file_bytes(target) == old_bytes) << c.operation << ": the old file changed";
    EXPECT_EQ(names_in(folder), std::set<std::string>{"rows.xlsx"}) << c.operation;
  }
  // What fits is saved: the refusal above was the disk's.
  EXPECT_EQ(save("plugin:fs|write_text_file", target, "'a,b\\n'"), Json({{"ok", nullptr}}));
  EXPECT_EQ(file_bytes(target), "a,b\n");
}

TEST_F(FileAccess, ANamedPipeIsRefusedAtOnceByEachFileOperationAndTheWindowGoesOnPainting) {
  fs::path pipe = data_dir_ / "export.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
  LatePeer peer(pipe);

  for (const char* operation :
       {"plugin:fs|write_text_file", "plugin:fs|write_file", "plugin:fs|read_text_file"}) {
    // While the operation is out, the page paints two frames and the bridge answers another call.
    EXPECT_EQ(page_call(shell_->web_view(), std::string(R"JS(
      window.answered = undefined;
      ipc(')JS") + operation + "', {path: " + Json(pipe.string()).dump() +
                                                R"JS(, contents: 'QUJD'})
        .then((reply) => { window.answered = reply; });
      await new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));
      return await ipc('plugin:app|version', {});
    )JS"),
              Json({{"ok", "0.8.0"}}))
        << operation;
    Json answered;
    run_until(
        [&] {
          answered = page_call(shell_->web_view(), "return window.answered ?? null;");
          return !answered.is_null();
        },
        "the operation's reply");
    EXPECT_EQ(answered,
              Json({{"err", "failed to open file " + pipe.string() + ": not a regular file"}}))
        << operation;
  }
  EXPECT_EQ(peer.stepped_in(), 0) << "an operation waited for the pipe's other end";
  struct stat after {};
  ASSERT_EQ(::lstat(pipe.c_str(), &after), 0);
  EXPECT_TRUE(S_ISFIFO(after.st_mode));
  EXPECT_EQ(names_in(data_dir_), std::set<std::string>{"export.csv"});
}

}  // namespace
}  // namespace marovent::shell
