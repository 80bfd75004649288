#include "runtime/executor.hpp"

#include <utility>

namespace marovent::runtime {

namespace {
constexpr auto kIdleRetirement = std::chrono::seconds(20);
}

Executor::~Executor() {
  stop();
}

Executor& Executor::shared() {
  static auto* executor = new Executor();
  return *executor;
}

bool Executor::stop(std::chrono::milliseconds limit) {
  std::vector<std::thread> ended;
  bool all_gone;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    auto none_left = [this] { return threads_ == 0; };
    if (limit == std::chrono::milliseconds::max()) {
      all_gone_.wait(lock, none_left);
      all_gone = true;
    } else {
      all_gone = all_gone_.wait_for(lock, limit, none_left);
    }
    stopping_ = false;
    ended = std::exchange(retired_, {});
  }
  join(std::move(ended));
  return all_gone;
}

void Executor::spawn(std::function<void()> task) {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (queue_.size() > idle_) {
      // The worker takes the lock first thing, so it finds its own handle in place.
      Worker self = workers_.emplace(workers_.end());
      try {
        *self = std::thread([this, self] { work(self); });
      } catch (...) {
        // No thread: nothing will run the task, so it is not kept, and the count stays true.
        workers_.erase(self);
        queue_.pop_back();
        throw;
      }
      ++threads_;
    } else {
      wake_.notify_one();
    }
    ended = std::exchange(retired_, {});
  }
  join(std::move(ended));
}

void Executor::join(std::vector<std::thread> ended) {
  // Each has left its loop already; this waits only for the thread itself to finish.
  for (auto& thread : ended) thread.join();
}

std::size_t Executor::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void Executor::work(Worker self) {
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
  // Whoever takes the lock next joins this thread.
  retired_.push_back(std::move(*self));
  workers_.erase(self);
  if (--threads_ == 0) all_gone_.notify_all();
}

}  // namespace marovent::runtime
