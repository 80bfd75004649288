#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

#include "ssh/ssh_login.hpp"

namespace marovent::ssh {

// One authenticated session shared by every channel of a tunnel. libssh allows one caller at a
// time, so every call goes through `call` under the session lock. The session runs
// non-blocking: a call never waits for the network while it holds the lock. Whoever waits for
// data or window space does so with `wait_for_change`, outside the lock. Any call may read
// packets meant for other channels, so a call that took in something from the server, or found
// the connection gone, wakes every waiter. A call that took in nothing wakes no one: waiters
// that woke each other for nothing would keep the processor busy for as long as they wait.
class SharedSession {
 public:
  explicit SharedSession(SessionWithSocket session);
  SharedSession(const SharedSession&) = delete;
  SharedSession& operator=(const SharedSession&) = delete;
  ~SharedSession();

  // Runs f(session) under the lock; `seen` receives the change count that the call left, to
  // wait on afterwards.
  template <class F>
  auto call(F&& f, std::uint64_t* seen = nullptr) {
    std::unique_lock lock(mutex_);
    struct Wake {
      SharedSession& s;
      std::uint64_t* seen;
      ~Wake() {
        s.note_pending_output();
        if (s.took_in_news()) {
          ++s.changes_;
          s.changed_.notify_all();
        }
        if (seen) *seen = s.changes_;
      }
    } wake{*this, seen};
    return std::forward<F>(f)(link_.session.get());
  }

  // Returns when a call after `seen` has taken in something from the server or found the
  // connection gone, or after `limit`.
  void wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit);

  // Reads what the server has sent into the channels' buffers and sends what is queued. False
  // once the connection to the server is gone.
  bool pump();

  // The socket to the server, to wait on for incoming data without the lock.
  int socket_fd() const { return fd_; }

  // True while output is queued that the socket could not take yet: then whoever waits on the
  // socket waits for it to be writable too.
  bool output_pending() const { return output_pending_.load(); }
  // Called (under the lock) when a call leaves output queued.
  void on_output_pending(std::function<void()> notify) { notify_output_ = std::move(notify); }

 private:
  void note_pending_output();
  // Whether the server's bytes or the connection's state changed since the last look.
  bool took_in_news();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t changes_ = 0;
  // Filled by libssh for as long as the session lives: the bytes read from the socket.
  ssh_counter_struct socket_counts_{};
  std::uint64_t bytes_seen_ = 0;
  bool closed_seen_ = false;
  SessionWithSocket link_;
  ssh_event event_ = nullptr;
  int fd_ = -1;
  std::atomic<bool> output_pending_{false};
  std::function<void()> notify_output_;
};

}  // namespace marovent::ssh
