/*
 * Lends out sessions so that commands other than the editor's can run beside it. A Lease locks its
 * session when built and, when dropped, returns it through give_back, which wakes the callers
 * queued in acquire. The mutex guards the counts, the idle list and the queue; it is released
 * before anything slow, such as connecting, waiting for a session's lock or closing one.
 */
#include "drivers/pg/live_pool.hpp"

#include <algorithm>

#include "drivers/common/queue_place.hpp"

namespace marovent::db {

// Blocks until the session's current command ends, so callers build a Lease with the pool's mutex
// released.
PgLivePool::Lease::Lease(std::shared_ptr<PgLivePool> pool, std::shared_ptr<PgLive> live)
    : pool_(std::move(pool)),
      live_(std::move(live)),
      session_(new PgLive::Session(live_->lock())) {}

PgLivePool::Lease::~Lease() {
  if (!session_) return;  // moved from
  // The transaction status is read while the session is still locked; failed() is asked after the
  // reset, because ending the Session is what records a connection broken by the last command.
  bool reusable = PQtransactionStatus(session_->conn()) == PQTRANS_IDLE;
  session_.reset();
  reusable = reusable && !live_->failed();
  if (pool_) pool_->give_back(std::move(live_), reusable, helper_);
}

std::shared_ptr<PgLivePool> PgLivePool::start(std::shared_ptr<PgLive> editor, PgSettings settings,
                                              std::shared_ptr<const TlsConfig> tls,
                                              PgPoolSettings pool) {
  return std::shared_ptr<PgLivePool>(
      new PgLivePool(std::move(editor), std::move(settings), std::move(tls), pool));
}

PgLivePool::PgLivePool(std::shared_ptr<PgLive> editor, PgSettings settings,
                       std::shared_ptr<const TlsConfig> tls, PgPoolSettings pool)
    : editor_(std::move(editor)),
      settings_(std::move(settings)),
      tls_(std::move(tls)),
      pool_settings_(pool) {}

std::size_t PgLivePool::open_others() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t PgLivePool::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

PgLivePool::Lease PgLivePool::editor() {
  return Lease(nullptr, editor_);
}

std::shared_ptr<PgLive> PgLivePool::open_other() const {
  // Every connect error counts as a refusal here, and its text is dropped.
  auto live = connect_pg_with(settings_, tls_, PgFailureLine::Silent);
  if (!live) return nullptr;
  (*live)->follow_user_transaction_of(*editor_);
  return std::move(*live);
}

std::shared_ptr<PgLive> PgLivePool::take_idle(std::vector<std::shared_ptr<PgLive>>& failed) {
  // `dead` is the tail of failed sessions. They leave the count at once, making room for new ones,
  // but are closed by the caller's vector after the mutex is released.
  auto dead = std::ranges::partition(idle_, [](const auto& live) { return !live->failed(); });
  for (auto& live : dead) failed.push_back(std::move(live));
  open_ -= dead.size();
  idle_.erase(dead.begin(), dead.end());
  if (idle_.empty()) return nullptr;
  auto live = std::move(idle_.back());
  idle_.pop_back();
  return live;
}

std::shared_ptr<PgLive> PgLivePool::open_counted(std::unique_lock<std::mutex>& lock) {
  // Counted before the mutex is released, so that concurrent callers see the place as taken: with
  // a limit of 3 and 2 open, a second caller finds 3. Both outcomes return with the mutex
  // released.
  ++open_;
  lock.unlock();
  if (auto live = open_other()) return live;
  lock.lock();
  --open_;
  refused_until_ = Clock::now() + pool_settings_.refused_pause;
  changed_.notify_all();
  lock.unlock();
  return nullptr;
}

PgLivePool::Lease PgLivePool::acquire() {
  std::vector<std::shared_ptr<PgLive>> failed;  // closed after the mutex is released
  std::unique_lock lock(mutex_);
  QueuePlace me(waiters_, next_ticket_++, changed_);
  for (;;) {
    if (me.first()) {
      if (auto live = take_idle(failed)) {
        me.leave();
        lock.unlock();
        return Lease(shared_from_this(), std::move(live));
      }
      // Helpers do not use up the commands' share: with 5 open, 3 of them helping, 2 count against
      // a limit of 3 and one more may open.
      const bool below = open_ - helping_ < pool_settings_.max_others;
      if (below && Clock::now() >= refused_until_) {
        me.leave();
        if (auto live = open_counted(lock)) return Lease(shared_from_this(), std::move(live));
        return editor();
      }
      // Refused a moment ago, or no other session to wait for.
      if (below || open_ == 0) {
        me.leave();
        lock.unlock();
        return editor();
      }
    }
    me.wait(lock);
  }
}

std::optional<PgLivePool::Lease> PgLivePool::try_acquire() {
  std::vector<std::shared_ptr<PgLive>> failed;  // closed after the mutex is released
  std::unique_lock lock(mutex_);
  // Helpers only beside other sessions, and never ahead of a command waiting for one.
  if (pool_settings_.max_others == 0 || helping_ >= pool_settings_.max_helpers || !waiters_.empty())
    return std::nullopt;
  auto live = take_idle(failed);
  if (!live) {
    if (open_ >= pool_settings_.max_others + pool_settings_.max_helpers ||
        Clock::now() < refused_until_)
      return std::nullopt;
    live = open_counted(lock);
    if (!live) return std::nullopt;
    // open_counted returned unlocked, and helping_ changes only under the mutex.
    lock.lock();
  }
  ++helping_;
  lock.unlock();
  Lease lease(shared_from_this(), std::move(live));
  // Tells give_back to lower helping_ again.
  lease.helper_ = true;
  return lease;
}

void PgLivePool::give_back(std::shared_ptr<PgLive> live, bool keep, bool helper) {
  {
    std::lock_guard lock(mutex_);
    if (helper) --helping_;
    if (keep) {
      idle_.push_back(std::move(live));
    } else {
      --open_;
    }
    // Wakes all waiters, since only the first in line may go on and a single wake-up could reach
    // another.
    changed_.notify_all();
  }
  // A session not kept closes here, outside the mutex.
}

}  // namespace marovent::db
