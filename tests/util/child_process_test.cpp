#include "util/child_process.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marovent {
namespace {

ChildOutput run_sh(const std::string& script,
                   std::vector<std::pair<std::string, std::string>> env = {}) {
  auto r = run_child({{"sh", "-c", script, "sh", "a b", "$HOME", "*"}, std::move(env)});
  EXPECT_TRUE(r) << r.error();
  return r ? *r : ChildOutput{};
}

TEST(ChildProcess, ArgumentsPassAsTheyAreWithoutAShell) {
  auto r = run_sh(R"(printf '[%s]' "$@")");
  EXPECT_EQ(r.out, "[a b][$HOME][*]");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.succeeded());
}

TEST(ChildProcess, AddedVariablesJoinAndReplaceTheEnvironment) {
  setenv("MAROVENT_TEST_KEPT", "kept", 1);
  setenv("MAROVENT_TEST_REPLACED", "old", 1);
  auto r = run_sh(R"(printf '%s,%s,%s' "$MAROVENT_TEST_KEPT" "$MAROVENT_TEST_REPLACED" "$NEW_ONE";
                    env | grep -c '^MAROVENT_TEST_REPLACED=' >&2)",
                  {{"MAROVENT_TEST_REPLACED", "new"}, {"NEW_ONE", "x=y"}});
  EXPECT_EQ(r.out, "kept,new,x=y");
  EXPECT_EQ(r.err, "1\n");
}

TEST(ChildProcess, StandardInputIsEmpty) {
  auto r = run_child({{"cat"}, {}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "");
  EXPECT_TRUE(r->succeeded());
}

TEST(ChildProcess, BothStreamsAreDrainedTogether) {
  // Far more than a pipe holds on either stream, written alternately: reading one stream to
  // its end before the other would stall the child for ever.
  auto r = run_sh(R"(i=0; while [ $i -lt 40 ]; do
                       head -c 65536 /dev/zero | tr '\0' o; head -c 65536 /dev/zero | tr '\0' e >&2
                       i=$((i+1)); done; exit 3)");
  EXPECT_EQ(r.out.size(), 40u * 65536);
  EXPECT_EQ(r.err.size(), 40u * 65536);
  EXPECT_EQ(r.out.find_first_not_of('o'), std::string::npos);
  EXPECT_EQ(r.err.find_first_not_of('e'), std::string::npos);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_FALSE(r.succeeded());
}

TEST(ChildProcess, ASignalLeavesNoExitCode) {
  auto r = run_sh("echo partial; kill -9 $$");
  EXPECT_EQ(r.out, "partial\n");
  EXPECT_EQ(r.exit_code, std::nullopt);
  EXPECT_FALSE(r.succeeded());
}

TEST(ChildProcess, AProgramThatCannotStartIsAnError) {
  auto missing = run_child({{"marovent-no-such-tool"}, {}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
  auto a_directory = run_child({{"/tmp"}, {}});
  ASSERT_FALSE(a_directory);
  EXPECT_EQ(a_directory.error(), "Permission denied");
}

}  // namespace
}  // namespace marovent
