#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace marovent::runtime {

// Runs every submitted task at once on a thread of its own: threads are reused while tasks keep
// coming and retire after a while idle. A fixed pool would let tasks that wait (for a busy
// connection, a lock, a server) starve the ones that would release them, such as a cancel.
class Executor {
 public:
  Executor() = default;
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;
  // Waits for the tasks in flight; used by tests. The program itself never tears it down.
  ~Executor();

  // The process-wide executor of the asynchronous commands and their blocking work.
  static Executor& shared();

  void spawn(std::function<void()> task);
  // Blocking work (SSH set-up, dumps, SQLite jobs) shares the same elastic threads.
  void spawn_blocking(std::function<void()> task) { spawn(std::move(task)); }

  std::size_t thread_count() const;

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable all_gone_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
  bool stopping_ = false;
};

}  // namespace marovent::runtime
