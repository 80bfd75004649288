#include "runtime/executor.hpp"

#include <chrono>
#include <thread>

namespace marovent::runtime {

namespace {
constexpr auto kIdleRetirement = std::chrono::seconds(20);
}

Executor::~Executor() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  all_gone_.wait(lock, [this] { return threads_ == 0; });
}

Executor& Executor::shared() {
  // Never destroyed: detached workers may still run when the process ends.
  static auto* executor = new Executor();
  return *executor;
}

void Executor::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  if (queue_.size() > idle_) {
    ++threads_;
    std::thread([this] { work(); }).detach();
  } else {
    wake_.notify_one();
  }
}

std::size_t Executor::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void Executor::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // drop captures outside the lock
      lock.lock();
      continue;
    }
    if (stopping_) break;
    ++idle_;
    bool has_work =
        wake_.wait_for(lock, kIdleRetirement, [this] { return !queue_.empty() || stopping_; });
    --idle_;
    if (!has_work) break;
  }
  if (--threads_ == 0) all_gone_.notify_all();
}

}  // namespace marovent::runtime
