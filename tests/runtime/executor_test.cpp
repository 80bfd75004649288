#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../support/eventually.hpp"
#include "../support/in_child.hpp"
#include "../support/no_new_threads.hpp"
#include "runtime/executor.hpp"

namespace marovent::runtime {
namespace {

using namespace std::chrono_literals;

// State a library keeps per thread (as OpenSSL does) and frees as the thread ends; the slow
// clean-up leaves a thread that was not joined still running when its executor is stopped.
std::atomic<int> threads_set_up{0};
std::atomic<int> threads_cleaned_up{0};
struct PerThreadState {
  PerThreadState() { threads_set_up.fetch_add(1); }
  ~PerThreadState() {
    std::this_thread::sleep_for(100ms);
    threads_cleaned_up.fetch_add(1);
  }
};
thread_local PerThreadState per_thread_state;

TEST(Executor, StopRunsTheQueuedTasksAndJoinsEveryWorker) {
  const std::pair<const char*, bool> cases[] = {{"stop", true}, {"destructor", false}};
  for (auto [how, call_stop] : cases) {
    threads_set_up = 0;
    threads_cleaned_up = 0;
    std::atomic<int> ran{0};
    {
      Executor executor;
      for (int i = 0; i < 3; ++i)
        executor.spawn([&] {
          (void)&per_thread_state;  // touch it, so the thread has it to clean up
          std::this_thread::sleep_for(20ms);
          ran.fetch_add(1);
        });
      if (call_stop) {
        EXPECT_TRUE(executor.stop(10s)) << how;
        EXPECT_EQ(executor.thread_count(), 0u) << how;
      }
    }
    EXPECT_EQ(ran.load(), 3) << how;
    EXPECT_GT(threads_set_up.load(), 0) << how;
    EXPECT_EQ(threads_cleaned_up.load(), threads_set_up.load()) << how;
  }
}

TEST(Executor, AStopThatRunsOutOfTimeSaysSoAndTheExecutorGoesOn) {
  Executor executor;
  std::atomic<bool> release{false};
  // The task ends by itself past the bound, so a stop that never releases it cannot hang.
  executor.spawn([&] { EXPECT_TRUE(test_support::eventually([&] { return release.load(); })); });
  EXPECT_FALSE(executor.stop(50ms));
  std::atomic<bool> later{false};
  executor.spawn([&] { later = true; });
  release = true;
  EXPECT_TRUE(executor.stop(10s));
  EXPECT_TRUE(later);
}

}  // namespace
// A thread the system refuses leaves no worker counted that does not exist (a stop would wait
// for it for ever) and no task queued that nothing runs: spawn throws, and the executor goes on
// once threads can start again.
TEST(Executor, AThreadThatCannotStartIsNotCounted) {
  std::string outcome = test_support::in_child([] {
    test_support::NoNewThreads limit;
    if (!limit.ok()) return std::string("no limit");
    // Left to the child's end: the destructor of one that counts a worker that does not exist
    // would wait for it for ever.
    Executor& executor = *new Executor;
    bool refused = false;
    bool ran = false;
    try {
      executor.spawn([&] { ran = true; });
    } catch (const std::system_error&) {
      refused = true;
    }
    std::size_t counted = executor.thread_count();
    limit.allow();
    std::atomic<bool> later{false};
    executor.spawn([&] { later = true; });
    bool stopped = executor.stop(10s);
    return std::string(refused ? "refused" : "started") + " " + std::to_string(counted) + " " +
           (ran ? "ran" : "dropped") + " " + (stopped ? "stopped" : "stuck") + " " +
           (later ? "later ran" : "later lost");
  });
  EXPECT_EQ(outcome, "refused 0 dropped stopped later ran");
}

}  // namespace marovent::runtime
