#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "drivers/mysql/conn.hpp"
#include "util/result.hpp"

namespace marovent::db {

// What a cancel request needs: the options the connection's pool was opened with and the
// server ids of the sessions running statements now. Several commands can run on one
// connection at once (a script and an export), each on a session of its own, so there is one
// entry per running command; -1 stands for a command whose session id could not be read.
struct MySqlCancelData {
  MySqlConnectOptions options{};
  std::vector<std::int64_t> running;

  // Opens one session of its own and sends "KILL QUERY {id}" for every running id, also after
  // one of them is refused; the first refusal (or the failure to connect) is the error, in the
  // client library's text. With nothing running, nothing is dialled and it succeeds.
  Result<void> cancel() const;
};

struct MySqlPoolSettings {
  std::size_t max_sessions = 5;
  std::chrono::milliseconds acquire_timeout{10'000};  // also bounds the first session
  std::chrono::milliseconds idle_timeout{600'000};
  std::chrono::milliseconds max_lifetime{1'800'000};
};

// A live MySQL/MariaDB connection: a small pool of sessions, so that several commands on one
// connection can run at once. Sessions are pinged before they are handed out, closed after
// being idle or alive too long, and waiters are served in arrival order.
//
// The query editor's runs all go to one session of the pool, the editor's session, as they
// would in the server's own client: a database chosen with USE, session variables, temporary
// tables and an open transaction carry from one run to the next. It is made from the pool on
// the first editor run, is never handed to other commands and never retired for being idle or
// old; only when it is found dead is another one made. Other commands lease any other session
// and name their database themselves.
//
// Another session handed back inside a transaction is closed, which rolls it back: only the
// editor keeps a transaction open between commands, and no later command could end it.
class MySqlLive : public std::enable_shared_from_this<MySqlLive> {
  struct Idle;

 public:
  // Exclusive use of one session; returned to the pool when dropped.
  class Lease {
   public:
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    MYSQL* get() const { return session_.get(); }
    // The server's id of the session, for recording in the cancel data.
    std::int64_t server_id() const { return static_cast<std::int64_t>(mysql_thread_id(get())); }

   private:
    friend class MySqlLive;
    Lease(std::shared_ptr<MySqlLive> pool, MySqlPtr session,
          std::chrono::steady_clock::time_point born)
        : pool_(std::move(pool)), session_(std::move(session)), born_(born) {}
    std::shared_ptr<MySqlLive> pool_;
    MySqlPtr session_;
    std::chrono::steady_clock::time_point born_;
  };

  // Opens the pool and makes and checks its first session within the acquire time-out.
  static Result<std::shared_ptr<MySqlLive>> open(MySqlConnectOptions options,
                                                 MySqlPoolSettings settings = {});
  ~MySqlLive();

  // A session within the acquire time-out, or the error of opening one; never the editor's.
  Result<Lease> acquire();
  // The editor's session within the acquire time-out, waiting for it while another run holds
  // it; the first call makes it from the pool.
  Result<Lease> acquire_editor();
  // Whether the editor's session was inside a transaction when its last run handed it back.
  bool editor_in_transaction() const;

  const MySqlConnectOptions& options() const { return options_; }
  // Sessions open now, idle or handed out.
  std::size_t open_sessions() const;
  // Callers of acquire waiting for a session now.
  std::size_t waiting() const;

 private:
  struct Idle {
    MySqlPtr session;
    std::chrono::steady_clock::time_point born;
    std::chrono::steady_clock::time_point since;
  };

  MySqlLive(MySqlConnectOptions options, MySqlPoolSettings settings);
  Result<Lease> acquire_until(std::chrono::steady_clock::time_point deadline);
  void give_back(MySqlPtr session, std::chrono::steady_clock::time_point born);
  // Closes the idle sessions past their time; called with mutex_ held.
  void close_expired(std::unique_lock<std::mutex>& lock);
  void reap();

  const MySqlConnectOptions options_;
  const MySqlPoolSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::list<std::uint64_t> waiters_;  // tickets in arrival order
  std::uint64_t next_ticket_ = 0;
  std::vector<Idle> idle_;
  // The editor's session: `editor_` holds it while no run leases it; `editor_session_` names
  // it, also while leased. `editor_opening_` is set while the first editor run takes it from
  // the pool, so that a second one waits for it instead of taking another.
  std::list<std::uint64_t> editor_waiters_;
  std::optional<Idle> editor_;
  MYSQL* editor_session_ = nullptr;
  bool editor_opening_ = false;
  bool editor_in_transaction_ = false;
  std::size_t open_ = 0;  // idle, bound, handed out or being opened
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace marovent::db
