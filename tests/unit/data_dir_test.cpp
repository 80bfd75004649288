/*
 * Checks how the data directory is chosen: a table drives the rule over a variable and a home
 * value, and a second test sets the real environment variable and expects the application's own
 * folder beneath it.
 */
#include <gtest/gtest.h>

#include "lib/data_dir.hpp"

namespace marovent {
namespace {

struct DirCase {
  const char* variable;
  const char* home;
  Result<std::filesystem::path> expected;
};

TEST(DataDir, BaseDirectoryRule) {
  const std::vector<DirCase> cases = {
      {"/data/xdg", "/home/ada", std::filesystem::path("/data/xdg")},
      {nullptr, "/home/ada", std::filesystem::path("/home/ada/.local/share")},
      // Relative and empty values do not count.
      {"relative/dir", "/home/ada", std::filesystem::path("/home/ada/.local/share")},
      {"", "/home/ada", std::filesystem::path("/home/ada/.local/share")},
      {nullptr, nullptr, fail("unknown path")},
      {"", "", fail("unknown path")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xdg_base_dir(c.variable, c.home, ".local/share"), c.expected)
        << (c.variable ? c.variable : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
}

TEST(DataDir, AppDataDirIsTheBaseJoinedWithTheIdentifier) {
  // The last argument overwrites a value inherited from the environment; the setting stays in this
  // process after the test.
  setenv("XDG_DATA_HOME", "/tmp/some-data", 1);
  EXPECT_EQ(resolve_app_data_dir(), std::filesystem::path("/tmp/some-data/dev.marovent.app"));
}

}  // namespace
}  // namespace marovent
