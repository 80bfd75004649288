/*
 * Implements a first-come, first-served lock on top of a short-held `mutex_`, which protects
 * `locked_` and the queue. A newcomer takes the lock only when it is free and nobody queues;
 * otherwise it sleeps on its own `Waiter` until `unlock` grants it.
 */
#include "runtime/fair_mutex.hpp"

namespace marovent::runtime {

void FairMutex::lock() {
  std::unique_lock lock(mutex_);
  if (!locked_ && queue_.empty()) {
    locked_ = true;
    return;
  }
  Waiter waiter;
  queue_.push_back(&waiter);
  // The releasing holder passes the lock on directly: `locked_` stays true.
  waiter.wake.wait(lock, [&] { return waiter.granted; });
}

bool FairMutex::try_lock() {
  std::lock_guard lock(mutex_);
  if (locked_ || !queue_.empty()) return false;
  locked_ = true;
  return true;
}

bool FairMutex::try_lock_for(std::chrono::steady_clock::duration timeout) {
  std::unique_lock lock(mutex_);
  if (!locked_ && queue_.empty()) {
    locked_ = true;
    return true;
  }
  Waiter waiter;
  auto place = queue_.insert(queue_.end(), &waiter);
  if (waiter.wake.wait_for(lock, timeout, [&] { return waiter.granted; })) return true;
  // Not granted, so still queued: leave without a trace.
  queue_.erase(place);
  return false;
}

std::size_t FairMutex::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void FairMutex::unlock() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    locked_ = false;
    return;
  }
  Waiter* next = queue_.front();
  queue_.pop_front();
  next->granted = true;
  // Notified while `mutex_` is held: the `Waiter` is on the waiting thread's stack and is gone
  // once that thread returns.
  next->wake.notify_one();
}

}  // namespace marovent::runtime
