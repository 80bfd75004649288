#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

#include "util/result.hpp"

namespace marovent::db {

// A caller's place in one of a session pool's queues, which are served in arrival order. Every
// call is made with the pool's mutex held.
class QueuePlace {
 public:
  using Clock = std::chrono::steady_clock;

  QueuePlace(std::list<std::uint64_t>& queue, std::uint64_t ticket,
             std::condition_variable& changed)
      : queue_(queue),
        ticket_(ticket),
        changed_(changed),
        place_(queue.insert(queue.end(), ticket)) {}

  bool first() const { return queue_.front() == ticket_; }
  // Out of the queue; the others move up and are woken.
  void leave() {
    queue_.erase(place_);
    changed_.notify_all();
  }
  // Back in, ahead of everyone: for a caller whose session turned out dead.
  void rejoin_first() { place_ = queue_.insert(queue_.begin(), ticket_); }
  // Waits for a change in the pool; past the deadline, leaves the queue and fails.
  Result<void> wait(std::unique_lock<std::mutex>& lock, Clock::time_point deadline) {
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
        Clock::now() >= deadline) {
      leave();
      return fail("timed out waiting for a free connection of the pool");
    }
    return {};
  }
  // Waits for a change in the pool, however long it takes.
  void wait(std::unique_lock<std::mutex>& lock) { changed_.wait(lock); }

 private:
  std::list<std::uint64_t>& queue_;
  std::uint64_t ticket_;
  std::condition_variable& changed_;
  std::list<std::uint64_t>::iterator place_;
};

}  // namespace marovent::db
