#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "drivers/pg/connect.hpp"
#include "drivers/pg/live.hpp"

namespace marovent::db {

struct PgPoolSettings {
  // With none, every command runs on the editor's session, as on a connection of one session.
  std::size_t max_others = 3;
  // Sessions beyond those that work split over several sessions may open when they are free at
  // once (try_acquire); idle afterwards like the others.
  std::size_t max_helpers = 4;
  // After the server refused a further session, none is asked for during this time.
  std::chrono::milliseconds refused_pause{10'000};
};

// A live PostgreSQL connection: the query editor's session, opened with the connection, and a
// few other sessions opened with the same settings (TLS, the tunnel's address) on first need.
//
// The editor's runs all go to its session, so that SET, temporary tables, search_path and an
// open transaction carry from one run to the next. Every other command takes another session,
// so that browsing never waits for the editor's statement: an idle one (the one handed back
// last, whose caches are warm), else a new one while fewer than `max_others` are open, else
// it waits for one to be handed back, in arrival order. When the server refuses a new session
// (max_connections, a pooler's limit), the command runs on the editor's session instead and
// waits for it as it would on a connection of one session.
//
// Another session handed back inside a transaction is closed, which rolls it back: only the
// editor keeps a transaction open between commands, and no later command could end it. One
// that failed is dropped; only the editor's session reports a failure.
class PgLivePool : public std::enable_shared_from_this<PgLivePool> {
 public:
  // Exclusive use of one session while statements run on it; handed back when dropped.
  class Lease {
   public:
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    PgLive::Session& session() const { return *session_; }
    bool is_editor() const { return !pool_; }

   private:
    friend class PgLivePool;
    // `pool` is null for the editor's session, which stays with the connection.
    Lease(std::shared_ptr<PgLivePool> pool, std::shared_ptr<PgLive> live);
    std::shared_ptr<PgLivePool> pool_;
    bool helper_ = false;  // handed out by try_acquire
    std::shared_ptr<PgLive> live_;
    std::unique_ptr<PgLive::Session> session_;
  };

  // Takes over the session the connection was opened with as the editor's; `settings` and
  // `tls` open the others.
  static std::shared_ptr<PgLivePool> start(std::shared_ptr<PgLive> editor, PgSettings settings,
                                           std::shared_ptr<const TlsConfig> tls,
                                           PgPoolSettings pool = {});
  PgLivePool(const PgLivePool&) = delete;
  PgLivePool& operator=(const PgLivePool&) = delete;

  // The editor's session, once no other command uses it.
  Lease editor();
  // Another session, or the editor's when the server refuses one.
  Lease acquire();
  // Another session only if one is idle, or may be opened now (up to max_others + max_helpers),
  // while no command waits for one: never the editor's, never a wait. For work that can also
  // run on the session it already holds; while it is out, acquire may open one more.
  std::optional<Lease> try_acquire();

  // Whether the user holds a transaction open (or failed) on the editor's session, as its
  // last command left it.
  bool editor_in_transaction() const { return editor_->left_in_transaction(); }
  // True once the editor's session has failed: the connection has reported it, and nothing
  // reconnects.
  bool failed() const { return editor_->failed(); }
  // What cancels the editor's statement.
  PgCancelData cancel_data() const { return editor_->cancel_data(); }
  const std::shared_ptr<const TlsConfig>& tls_config() const { return tls_; }
  // The editor's session for what it was opened with (TLS, password), never for statements:
  // those take editor().
  const PgLive& opened_with() const { return *editor_; }
  // Other sessions open now, idle or handed out.
  std::size_t open_others() const;
  // Callers of acquire waiting for another session now.
  std::size_t waiting() const;

 private:
  using Clock = std::chrono::steady_clock;

  PgLivePool(std::shared_ptr<PgLive> editor, PgSettings settings,
             std::shared_ptr<const TlsConfig> tls, PgPoolSettings pool);
  // A new session, or nothing when the server refused it.
  std::shared_ptr<PgLive> open_other() const;
  // With the mutex held: the idle session handed back last, after dropping the failed ones into
  // `failed`; null when none is idle.
  std::shared_ptr<PgLive> take_idle(std::vector<std::shared_ptr<PgLive>>& failed);
  // Opens a session counted in open_, the mutex released meanwhile; on a refusal no session is
  // asked for during the pause. Null when refused.
  std::shared_ptr<PgLive> open_counted(std::unique_lock<std::mutex>& lock);
  void give_back(std::shared_ptr<PgLive> live, bool keep, bool helper);

  const std::shared_ptr<PgLive> editor_;
  const PgSettings settings_;
  const std::shared_ptr<const TlsConfig> tls_;
  const PgPoolSettings pool_settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::list<std::uint64_t> waiters_;  // tickets in arrival order
  std::uint64_t next_ticket_ = 0;
  std::vector<std::shared_ptr<PgLive>> idle_;  // the last one handed back at the end
  std::size_t open_ = 0;                       // idle, handed out or being opened
  // Of those, handed out by try_acquire now: acquire opens up to max_others beside them.
  std::size_t helping_ = 0;
  Clock::time_point refused_until_{};
};

}  // namespace marovent::db
