#include <gtest/gtest.h>

#include <thread>

#include "../support/eventually.hpp"
#include "runtime/fair_mutex.hpp"

namespace marovent::runtime {
namespace {

// The lock is granted in the order it was asked for, whoever is scheduled first.
TEST(FairMutex, WaitersGetTheLockInTheOrderTheyAsked) {
  FairGuarded<std::vector<int>> order;
  auto holder = order.lock();
  std::vector<std::thread> waiters;
  for (int i = 0; i < 5; ++i) {
    waiters.emplace_back([&order, i] { order.lock()->push_back(i); });
    ASSERT_TRUE(test_support::eventually([&] {
      return order.waiting() == static_cast<std::size_t>(i + 1);
    })) << "waiter "
        << i << " never queued";
  }
  holder.unlock();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(*order.lock(), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A try-lock never jumps the queue, and one that gives up leaves no trace in it.
TEST(FairMutex, TryLockNeverOvertakesAWaiter) {
  FairGuarded<std::vector<int>> order;
  auto holder = order.lock();
  std::thread waiter([&order] { order.lock()->push_back(1); });
  ASSERT_TRUE(test_support::eventually([&] { return order.waiting() == 1; }))
      << "the waiter never queued";
  EXPECT_FALSE(order.try_lock_for(std::chrono::milliseconds(1)));
  EXPECT_EQ(order.waiting(), 1u);
  holder.unlock();
  waiter.join();
  EXPECT_EQ(*order.lock(), std::vector<int>{1});
}

TEST(FairMutex, TimedTryLockGivesUpWithoutBlockingLaterWaiters) {
  FairGuarded<int> guarded(0);
  auto holder = guarded.lock();
  EXPECT_FALSE(guarded.try_lock_for(std::chrono::milliseconds(1)));
  holder.unlock();
  auto again = guarded.try_lock_for(std::chrono::milliseconds(0));
  ASSERT_TRUE(again);
  **again = 5;
  again->unlock();
  EXPECT_EQ(*guarded.lock(), 5);
}

}  // namespace
}  // namespace marovent::runtime
