#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cancel/cancel_handle.hpp"

namespace marovent {

// Cancel handles by connection identifier, apart from the pool so that a cancel request never
// waits for it. Each operation holds the registry's own lock for one map operation only.
class CancelRegistry {
 public:
  void set(const std::string& connection_id, CancelHandle handle);
  // A copy: the caller contacts the server after the lock is released.
  std::optional<CancelHandle> get(const std::string& connection_id) const;
  void remove(const std::string& connection_id);

  // How many cancel requests the connection has had; a run compares the count at its start
  // and at an interruption to tell the user's cancel from the server's own (a time-out, an
  // administrator's kill).
  void count_cancel_request(const std::string& connection_id);
  std::uint64_t cancel_requests(const std::string& connection_id) const;

  // Signals the runs of the connection that hold a session now, each marked as cancelled by the
  // user: with `run_id`, the runs the page named so (none when it is not running); without, all
  // of them, also those left running on a connection that was replaced since they began.
  // `signal` gets each run's target while the run holds it: a run lets go of its session only
  // once no signal to it is under way, so that none lands on the command the session serves
  // next. The number of runs signalled.
  std::size_t cancel_runs(const std::string& connection_id,
                          const std::optional<std::string>& run_id,
                          const std::function<void(const CancelHandle&)>& signal);

 private:
  // The running MySQL/MariaDB session ids change only through RunningMySqlSession, so that
  // every id recorded is removed again on every path.
  friend class RunningMySqlSession;
  void add_mysql_session(const std::string& connection_id, std::int64_t server_id);
  void remove_mysql_session(const std::string& connection_id, std::int64_t server_id);

  // The runs in flight change only through RunningQuery, for the same reason.
  friend class RunningQuery;
  struct Run {
    std::string connection_id;
    std::optional<std::string> run_id;
    std::optional<CancelHandle> target;  // the session the run holds, once it holds one
    std::shared_ptr<std::atomic<bool>> cancelled;
    // Held while a cancel signals the run, and while the run lets go of its session.
    std::shared_ptr<std::mutex> signalling = std::make_shared<std::mutex>();
  };
  std::uint64_t add_run(Run run);
  void hold_run(std::uint64_t token, CancelHandle target);
  void let_go_run(std::uint64_t token);
  void remove_run(std::uint64_t token);

  using Map = std::unordered_map<std::string, CancelHandle>;

  mutable std::mutex mutex_;
  Map handles_;
  std::unordered_map<std::string, std::uint64_t> requests_;
  std::unordered_map<std::uint64_t, Run> runs_;
  std::uint64_t next_run_ = 0;
};

}  // namespace marovent
