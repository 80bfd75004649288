#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "shell_fixture.hpp"

namespace marovent::shell {
namespace {

using testing_support::page_call;
using testing_support::run_until;
using testing_support::start_test_shell;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// This test's own web process: its child that WebKit named so.
std::optional<pid_t> web_process() {
  const std::string parent = std::to_string(::getpid());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string stat = read_text(entry.path() / "stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state, ppid;
    fields >> state >> ppid;
    if (ppid == parent && read_text(entry.path() / "comm") == "WebKitWebProces\n")
      return static_cast<pid_t>(std::stol(entry.path().filename().string()));
  }
  return std::nullopt;
}

// The process's proportional set size in kB, as the memory figures of the program count it.
std::int64_t pss_kb(pid_t pid) {
  static const std::regex pss(R"(\nPss:\s+(\d+) kB)");
  std::smatch found;
  std::string rollup = read_text("/proc/" + std::to_string(pid) + "/smaps_rollup");
  return std::regex_search(rollup, found, pss) ? std::stoll(found[1]) : -1;
}

// What a large drawing leaves once its view is gone: many small objects, unreachable, in a page
// that then allocates nothing. Asked, the page's process collects them and its memory falls.
TEST(ShellMemory, AReleaseAskedForGivesBackWhatThePageLetGo) {
  Registry registry;
  auto shell = start_test_shell(registry, {}, {}, WEB_EXTENSION_DIR);
  ASSERT_TRUE(shell);
  WebKitWebView* view = shell->web_view();
  auto web = web_process();
  ASSERT_TRUE(web) << "no web process found";
  const std::int64_t before = pss_kb(*web);

  page_call(view, R"JS(
    window.held = Array.from({ length: 1500000 }, (_, i) => ({ i, name: `table ${i}`, at: [i, i] }));
    window.probe = new WeakRef(window.held[0]);
    return null;
  )JS");
  page_call(view, "window.held = null; return null;");
  const std::int64_t held = pss_kb(*web);
  ASSERT_GT(held - before, 100 * 1024) << "the page's objects should take over 100 MB";

  EXPECT_EQ(page_call(view, "return (await ipc('plugin:webview|release_memory', {})).ok;"), true);
  // The collection has run once the objects are gone; the free pages go back to the system a
  // little later, on the allocator's own thread.
  const std::int64_t given_back = (held - before) / 2;
  std::int64_t now = held;
  run_until(
      [&] {
        now = pss_kb(*web);
        return held - now >= given_back &&
               page_call(view, "return window.probe.deref() === undefined;") == true;
      },
      "the page's memory to come back");
  EXPECT_GE(held - now, given_back)
      << "before " << before << " kB, held " << held << " kB, now " << now << " kB";
}

}  // namespace
}  // namespace marovent::shell
