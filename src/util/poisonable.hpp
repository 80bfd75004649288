#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include "util/result.hpp"

namespace marovent {

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

// A value behind a mutex that remembers when a holder left by an escaping exception: the data
// may be half-changed then, so every later holder is told instead of trusting it.
template <class T>
class Poisonable {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_at_entry_) owner_->poison();
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    // Releases early; the guard is unusable afterwards.
    void unlock() {
      if (!owner_) return;
      owner_ = nullptr;
      lock_.unlock();
    }

   private:
    friend class Poisonable;
    explicit Guard(Poisonable& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

    Poisonable* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  template <class... A>
  explicit Poisonable(A&&... args) : value_(std::forward<A>(args)...) {}

  // Waits for the lock; fails with the poisoned text when an earlier holder failed inside.
  Result<Guard> lock() {
    Guard guard(*this);
    if (poisoned_.load()) return fail(kPoisonedLockText);
    return guard;
  }

  bool is_poisoned() const { return poisoned_.load(); }
  void poison() { poisoned_.store(true); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace marovent
