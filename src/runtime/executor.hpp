#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace marovent::runtime {

// Runs every submitted task at once on a thread of its own: threads are reused while tasks keep
// coming and retire after a while idle. A fixed pool would let tasks that wait (for a busy
// connection, a lock, a server) starve the ones that would release them, such as a cancel.
class Executor {
 public:
  Executor() = default;
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;
  // Waits for the tasks in flight and joins every worker.
  ~Executor();

  // The process-wide executor of the asynchronous commands and their blocking work. Never
  // destroyed: the program stops it with `stop` before it leaves.
  static Executor& shared();

  // Runs the tasks already submitted, lets the idle workers go and joins every worker that
  // ended within `limit`; true when none is left. Tasks submitted later start workers again.
  bool stop(std::chrono::milliseconds limit = std::chrono::milliseconds::max());

  // When the system refuses a new thread, the task is dropped unrun and std::system_error is
  // thrown, so that the caller answers for it (a queued task would wait behind busy workers, as
  // a cancel behind the query it is to stop).
  void spawn(std::function<void()> task);
  // Blocking work (SSH set-up, dumps, SQLite jobs) shares the same elastic threads.
  void spawn_blocking(std::function<void()> task) { spawn(std::move(task)); }

  std::size_t thread_count() const;

 private:
  using Worker = std::list<std::thread>::iterator;
  void work(Worker self);
  // Joins the workers that ended; called without the lock.
  void join(std::vector<std::thread> ended);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable all_gone_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
  std::list<std::thread> workers_;    // running
  std::vector<std::thread> retired_;  // ended, not joined yet
  bool stopping_ = false;
};

}  // namespace marovent::runtime
