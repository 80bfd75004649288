#include "util/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../support/eventually.hpp"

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
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  auto a_directory = run_child({{"/tmp"}, {}});
  ASSERT_FALSE(a_directory);
  EXPECT_EQ(a_directory.error(), "Permission denied (os error 13)");
}

TEST(ChildProcess, StandardInputFromADescriptorAndVariablesLeftOut) {
  std::FILE* file = std::tmpfile();
  std::fputs("from the file", file);
  std::fflush(file);
  std::rewind(file);
  setenv("MAROVENT_TEST_SECRET", "s", 1);
  ChildStreams streams;
  streams.stdin_fd = fileno(file);
  auto r = run_child(
      {{"sh", "-c", "cat; printf '[%s]' \"$MAROVENT_TEST_SECRET\""}, {}, {"MAROVENT_TEST_SECRET"}},
      streams);
  std::fclose(file);
  unsetenv("MAROVENT_TEST_SECRET");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "from the file[]");
}

TEST(ChildProcess, CapsKeepTheStartAndDrainTheRest) {
  ChildStreams streams;
  streams.out_cap = 0;
  streams.err_cap = 5;
  auto r = run_child({{"sh", "-c",
                       "head -c 3000000 /dev/zero; printf 'abcdefgh' >&2; "
                       "head -c 3000000 /dev/zero >&2"},
                      {}},
                     streams);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->succeeded());
  EXPECT_EQ(r->out, "");
  EXPECT_EQ(r->err, "abcde");
}

// What is kept of a stream never takes more memory than its cap, whatever the tool writes.
TEST(ChildProcess, ACapBoundsTheMemoryKept) {
  ChildStreams streams;
  streams.err_cap = 3'000'001;
  auto r = run_child({{"sh", "-c", "head -c 8000000 /dev/zero >&2"}, {}}, streams);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->err.size(), streams.err_cap);
  EXPECT_LE(r->err.capacity(), streams.err_cap);
}

// Two children flooding standard error at once, each kept up to a cap: the memory grows by
// little more than the two caps (growing by doubling would hold an old and a new copy at once).
TEST(ChildProcess, FloodedCapsRaiseThePeakByLittleMoreThanTheCaps) {
  auto peak = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
  };
  ChildStreams streams;
  streams.err_cap = 10'485'760;
  const char* flood = "head -c 67108864 /dev/zero | tr '\\0' x >&2";
  long before = peak();
  auto r = run_pipeline({{"sh", "-c", std::string(flood) + "; printf data"}, {}},
                        {{"sh", "-c", std::string(flood) + "; cat >/dev/null"}, {}}, streams);
  long growth = peak() - before;
  ASSERT_TRUE(r.first && r.second && *r.second);
  EXPECT_EQ(r.first->err.size(), streams.err_cap);
  EXPECT_EQ((*r.second)->err.size(), streams.err_cap);
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer's allocator keeps freed blocks in quarantine, so the peak would measure it.
  constexpr bool peak_is_ours = false;
#else
  constexpr bool peak_is_ours = true;
#endif
  if constexpr (peak_is_ours) {
    EXPECT_LT(growth, static_cast<long>(2 * streams.err_cap) + (4L << 20)) << growth;
  }
}

TEST(ChildProcess, TheEndingSignalAndTheDeadline) {
  auto killed = run_sh("kill -TERM $$");
  EXPECT_EQ(killed.term_signal, SIGTERM);
  ChildStreams streams;
  streams.deadline = std::chrono::steady_clock::now();
  auto late = run_child({{"sleep", "600"}, {}}, streams);
  ASSERT_TRUE(late) << late.error();
  EXPECT_TRUE(late->timed_out);
  EXPECT_EQ(late->term_signal, SIGKILL);
}

// What this process ignores or blocks is not what its children start with.
TEST(ChildProcess, ChildrenStartWithDefaultSignals) {
  auto old = std::signal(SIGPIPE, SIG_IGN);
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  auto blocked = run_sh("sed -n 's/^SigBlk:\\t//p' /proc/self/status");
  auto ignored = run_sh("sed -n 's/^SigIgn:\\t//p' /proc/self/status");
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  std::signal(SIGPIPE, old);
  // Signals 1 to 31; the C library's own real-time signals above them are its business.
  auto standard = [](const std::string& hex) {
    return std::stoull(hex, nullptr, 16) & 0x7fffffffULL;
  };
  EXPECT_EQ(standard(blocked.out), 0u) << blocked.out;
  EXPECT_EQ(standard(ignored.out), 0u) << ignored.out;
}

TEST(ChildProcess, APipelineJoinsTwoChildren) {
  auto r = run_pipeline({{"sh", "-c", "printf data; echo first >&2"}, {}},
                        {{"sh", "-c", "tr a-z A-Z; echo second >&2"}, {}});
  ASSERT_TRUE(r.first) << r.first.error();
  ASSERT_TRUE(r.second && *r.second);
  EXPECT_EQ(r.first->err, "first\n");
  EXPECT_EQ((*r.second)->out, "DATA");
  EXPECT_EQ((*r.second)->err, "second\n");
}

// The second reads the gate after its input: it comes to the gate's end only when the first
// succeeded, and is killed before then when the first failed, also when its input ended first.
TEST(ChildProcess, TheGateOpensOnlyWhenTheFirstSucceeded) {
  for (const auto& [first_exit, opened] : {std::pair{"0", true}, std::pair{"1", false}}) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    net::UniqueFd read_end(ends[0]), write_end(ends[1]);
    ChildCommand second{
        {"sh", "-c", "cat; cat <&\"$1\"; echo through", "sh", std::to_string(read_end.get())},
        {},
        {},
        {read_end.get()}};
    auto r = run_pipeline({{"sh", "-c", std::string("printf data; exit ") + first_exit}, {}},
                          second, {}, std::move(write_end));
    ASSERT_TRUE(r.first && r.second && *r.second);
    EXPECT_EQ((*r.second)->out.find("through") != std::string::npos, opened) << first_exit;
    if (opened) {
      EXPECT_EQ((*r.second)->out, "datathrough\n");
    }
    EXPECT_EQ((*r.second)->term_signal, opened ? std::nullopt : std::optional(SIGKILL));
  }
}

TEST(ChildProcess, AWriterWhoseReaderIsGoneDiesOfSigpipe) {
  auto stopped = run_pipeline({{"yes"}, {}}, {{"head", "-c", "10"}, {}});
  ASSERT_TRUE(stopped.first);
  EXPECT_EQ(stopped.first->term_signal, SIGPIPE);
  EXPECT_TRUE((*stopped.second)->succeeded());

  auto missing = run_pipeline({{"yes"}, {}}, {{"marovent-no-such-tool"}, {}});
  ASSERT_TRUE(missing.first);
  EXPECT_EQ(missing.first->term_signal, SIGPIPE);
  ASSERT_TRUE(missing.second);
  EXPECT_EQ(missing.second->error(), "No such file or directory (os error 2)");

  auto no_first = run_pipeline({{"marovent-no-such-tool"}, {}}, {{"cat"}, {}});
  EXPECT_FALSE(no_first.first);
  EXPECT_FALSE(no_first.second.has_value());
}

// A tool can never wait for a person: it has no terminal (a session of its own) and reads
// nothing unless it is given input.
TEST(ChildProcess, AChildHasNoTerminalAndNoInput) {
  auto r = run_sh("echo $$; cut -d' ' -f6,7 /proc/$$/stat; readlink /proc/$$/fd/0");
  std::istringstream lines(r.out);
  std::string pid, session_and_terminal, input;
  std::getline(lines, pid);
  std::getline(lines, session_and_terminal);
  std::getline(lines, input);
  EXPECT_EQ(session_and_terminal, pid + " 0") << "session and terminal";
  EXPECT_EQ(input, "/dev/null");
}

// Whether the process `pid` still runs (a zombie no longer does).
bool runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  auto state = text.rfind(')');
  return state != std::string::npos && state + 2 < text.size() && text[state + 2] != 'Z';
}

// A child ends with the program, also when the program is killed and cannot end it itself; and
// also when it was started by a thread other than the program's first.
TEST(ChildProcess, AChildEndsWithTheProgramEvenWhenItIsKilled) {
  char folder[] = "/tmp/marovent-child-XXXXXX";
  ASSERT_TRUE(::mkdtemp(folder));
  const std::string pid_file = std::string(folder) + "/pid";
  pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    std::thread([&] {
      const std::string script = "echo $$ > " + pid_file + ".new && mv " + pid_file + ".new " +
                                 pid_file + " && exec sleep 60";
      (void)run_child({{"sh", "-c", script}, {}});
    }).detach();
    ::pause();
    ::_exit(0);
  }
  pid_t child = 0;
  ASSERT_TRUE(test_support::eventually([&] { return bool(std::ifstream(pid_file) >> child); }))
      << "the child did not start";
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  EXPECT_TRUE(test_support::eventually([&] { return !runs(child); }))
      << "the child outlived the program";
  if (runs(child)) ::kill(child, SIGKILL);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace marovent
