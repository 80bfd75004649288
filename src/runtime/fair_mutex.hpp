#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace marovent::runtime {

// A mutex that hands the lock to its waiters in the order they asked for it, so a stream of
// short commands cannot starve one that waits. The waiting thread blocks: the executor gives
// every command a thread of its own.
class FairMutex {
 public:
  void lock();
  bool try_lock();
  // Waits at most `timeout`; false when the lock was not obtained in that time.
  bool try_lock_for(std::chrono::steady_clock::duration timeout);
  void unlock();
  // How many are queued for the lock now.
  std::size_t waiting() const;

 private:
  struct Waiter {
    std::condition_variable wake;
    bool granted = false;
  };

  mutable std::mutex mutex_;
  bool locked_ = false;
  std::list<Waiter*> queue_;
};

// A value reachable only under a FairMutex.
template <class T>
class FairGuarded {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() { unlock(); }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    void unlock() {
      if (auto* owner = std::exchange(owner_, nullptr)) owner->mutex_.unlock();
    }

   private:
    friend class FairGuarded;
    explicit Guard(FairGuarded& owner) : owner_(&owner) {}
    FairGuarded* owner_;
  };

  template <class... A>
  explicit FairGuarded(A&&... args) : value_(std::forward<A>(args)...) {}

  Guard lock() {
    mutex_.lock();
    return Guard(*this);
  }

  std::optional<Guard> try_lock_for(std::chrono::steady_clock::duration timeout) {
    if (!mutex_.try_lock_for(timeout)) return std::nullopt;
    return Guard(*this);
  }

  std::size_t waiting() const { return mutex_.waiting(); }

 private:
  FairMutex mutex_;
  T value_;
};

}  // namespace marovent::runtime
