/*
 * Passes one prepared reply from a read ahead to the first request, under one mutex. hold() keeps
 * a reply only until take() has run, and the three read calls let an owner wait for the reading
 * thread.
 */
#include "lib/reply_ahead.hpp"

#include <utility>

namespace marovent {

void ReplyAhead::hold(std::string reply, catalog::CatalogStamp read_at) {
  std::lock_guard lock(mutex_);
  if (!asked_) held_ = Held{std::move(reply), read_at};
}

std::optional<std::string> ReplyAhead::take(const catalog::CatalogStamp& now) {
  std::optional<Held> held;
  {
    std::lock_guard lock(mutex_);
    asked_ = true;
    // Swapped out whole, so a stale reply is freed after the lock is released.
    held.swap(held_);
  }
  if (!held || held->read_at != now) return std::nullopt;
  return std::move(held->reply);
}

void ReplyAhead::begin_read() {
  std::lock_guard lock(mutex_);
  reading_ = true;
}

void ReplyAhead::end_read() {
  {
    std::lock_guard lock(mutex_);
    reading_ = false;
  }
  read_ended_.notify_all();
}

void ReplyAhead::wait_for_read() {
  std::unique_lock lock(mutex_);
  read_ended_.wait(lock, [this] { return !reading_; });
}

}  // namespace marovent
