/*
 * Checks a lock that guards a value and refuses further use once a holder has been left by an
 * exception. lock() gives a result that is either a guard or an error, and the guard's destruction
 * decides whether the value is marked. The tests separate failures that escape a hold from those
 * that do not.
 */
#include "util/poisonable.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace marovent {
namespace {

// The exception leaves the inner scope, so the guard is destroyed during unwinding, before the
// handler runs. Catching it here lets the caller go on and look at the lock.
void fail_while_holding(Poisonable<std::vector<int>>& p) {
  try {
    auto guard = p.lock();
    ASSERT_TRUE(guard);
    (*guard)->push_back(1);  // half-done work
    throw std::runtime_error("bug");
  } catch (const std::runtime_error&) {
  }
}

TEST(Poisonable, AHolderThatFailsInsidePoisonsEveryLaterLock) {
  Poisonable<std::vector<int>> p;
  ASSERT_TRUE(p.lock());
  fail_while_holding(p);
  EXPECT_TRUE(p.is_poisoned());
  // Asked twice, because a refused lock must neither clear the mark nor stay held.
  for (int i = 0; i < 2; ++i) {
    auto again = p.lock();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
  }
}

TEST(Poisonable, FailuresOutsideTheHoldDoNotPoison) {
  Poisonable<int> p(0);
  // Caught while the guard still lives: the data is consistent again.
  {
    auto guard = p.lock();
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
    }
  }
  // Released before the failure.
  try {
    auto guard = p.lock();
    guard->unlock();
    throw std::runtime_error("after release");
  } catch (const std::runtime_error&) {
  }
  // Taken and released normally while another failure unwinds (a destructor that locks).
  struct LocksOnUnwind {
    Poisonable<int>& p;
    ~LocksOnUnwind() {
      // An exception is already in flight when this lock is taken, and still is when it is
      // released. Asking only whether one is in flight would therefore poison a hold in which
      // nothing failed.
      auto guard = p.lock();
      if (guard) **guard += 1;
    }
  };
  try {
    LocksOnUnwind l{p};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(p.is_poisoned());
  auto guard = p.lock();
  ASSERT_TRUE(guard);
  // The 1 proves that the destructor did get the lock while unwinding.
  EXPECT_EQ(**guard, 1);
}

TEST(Poisonable, AMovedGuardPoisonsOnlyOnce) {
  Poisonable<int> p(0);
  try {
    auto guard = p.lock();
    ASSERT_TRUE(guard);
    // The moved guard is destroyed first, being declared last; the emptied one follows and no
    // longer stands for a hold.
    auto moved = std::move(*guard);
    throw std::runtime_error("bug");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(p.is_poisoned());
}

TEST(Poisonable, SerialisesHolders) {
  Poisonable<long> p(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      // The guard lives for one round of the loop, so the threads compete for each addition. A
      // lost update or a refused lock would leave the total below 8 * 10000.
      for (int i = 0; i < 10000; ++i)
        if (auto guard = p.lock()) **guard += 1;
    });
  for (auto& t : threads) t.join();
  auto guard = p.lock();
  ASSERT_TRUE(guard);
  EXPECT_EQ(**guard, 80000);
}

}  // namespace
}  // namespace marovent
