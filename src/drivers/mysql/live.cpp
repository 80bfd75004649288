/*
 * Shares a limited number of MySQL sessions among concurrent callers and keeps one of them for the
 * query editor. Callers queue under mutex_, take an idle session or reserve a slot in open_, and
 * ping or connect with the mutex released. A dropped Lease hands its session to give_back, which
 * parks it, or closes it if it is not the editor's and still in a transaction, and then wakes the
 * waiters through changed_. The reaper thread sleeps on the same condition variable and closes
 * idle sessions whose time is up.
 */
#include "drivers/mysql/live.hpp"

#include <fmt/format.h>
#include <algorithm>

#include "drivers/common/queue_place.hpp"

namespace marovent::db {

using Clock = std::chrono::steady_clock;

Result<void> MySqlCancelData::cancel() const {
  if (running.empty()) return {};
  auto session = open_mysql_session(options, std::chrono::seconds(10));
  if (!session) return fail(session.error());
  Result<void> outcome;
  for (std::int64_t id : running) {
    std::string sql = fmt::format("KILL QUERY {}", id);
    // A refusal does not end the loop, and the test of outcome keeps a later one from replacing
    // the first.
    if (mysql_query(session->get(), sql.c_str()) != 0 && outcome)
      outcome = fail(mysql_error_text(session->get()));
  }
  return outcome;
}

MySqlLive::MySqlLive(MySqlConnectOptions options, MySqlPoolSettings settings)
    : options_(std::move(options)), settings_(settings) {}

Result<std::shared_ptr<MySqlLive>> MySqlLive::open(MySqlConnectOptions options,
                                                   MySqlPoolSettings settings) {
  // acquire calls shared_from_this, so a shared_ptr must own the pool before the first lease is
  // taken.
  std::shared_ptr<MySqlLive> pool(new MySqlLive(std::move(options), settings));
  {
    auto first = pool->acquire();
    if (!first) return fail(first.error());
  }
  // The thread gets a plain pointer: a shared_ptr would keep the pool alive, and the destructor
  // that stops the thread would never run.
  pool->reaper_ = std::thread([p = pool.get()] { p->reap(); });
  return pool;
}

MySqlLive::~MySqlLive() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Not joinable when the first session failed in open, before the thread was started.
  if (reaper_.joinable()) reaper_.join();
}

std::size_t MySqlLive::open_sessions() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t MySqlLive::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

void MySqlLive::close_expired(std::unique_lock<std::mutex>&) {
  auto now = Clock::now();
  auto expired = [&](const Idle& i) {
    return now - i.since >= settings_.idle_timeout || now - i.born >= settings_.max_lifetime;
  };
  auto before = idle_.size();
  std::erase_if(idle_, expired);
  open_ -= before - idle_.size();
  if (before != idle_.size()) changed_.notify_all();
}

void MySqlLive::reap() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    close_expired(lock);
    // With the default limits, a session born at minute 0 and idle since minute 25 reaches its
    // idle limit at 35 but its lifetime at 30, so the thread wakes at 30.
    auto next = Clock::now() + settings_.idle_timeout;
    for (const auto& i : idle_)
      next = std::min({next, i.since + settings_.idle_timeout, i.born + settings_.max_lifetime});
    changed_.wait_until(lock, next);
  }
}

Result<MySqlLive::Lease> MySqlLive::acquire() {
  return acquire_until(Clock::now() + settings_.acquire_timeout);
}

Result<MySqlLive::Lease> MySqlLive::acquire_until(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  QueuePlace me(waiters_, next_ticket_++, changed_);
  for (;;) {
    close_expired(lock);
    bool first = me.first();
    if (first && !idle_.empty()) {
      // Takes the session returned last, so the ones at the front stay unused and can reach
      // idle_timeout.
      Idle got = std::move(idle_.back());
      idle_.pop_back();
      me.leave();
      lock.unlock();
      if (mysql_ping(got.session.get()) == 0 && Clock::now() - got.born < settings_.max_lifetime)
        return Lease(shared_from_this(), std::move(got.session), got.born);
      // Dead or too old: close it and try again, ahead of nobody.
      got.session.reset();
      lock.lock();
      --open_;
      me.rejoin_first();
      continue;
    }
    if (first && open_ < settings_.max_sessions) {
      // Counted before the mutex is released: with a limit of 5 and 4 open, the next caller sees 5
      // and waits instead of opening a sixth.
      ++open_;
      me.leave();
      lock.unlock();
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      auto session = open_mysql_session(options_, std::max(left, std::chrono::milliseconds(1)));
      if (!session) {
        lock.lock();
        --open_;
        changed_.notify_all();
        return fail(session.error());
      }
      return Lease(shared_from_this(), std::move(*session), Clock::now());
    }
    if (auto waited = me.wait(lock, deadline); !waited) return fail(std::move(waited.error()));
  }
}

Result<MySqlLive::Lease> MySqlLive::acquire_editor() {
  auto deadline = Clock::now() + settings_.acquire_timeout;
  std::unique_lock lock(mutex_);
  QueuePlace me(editor_waiters_, next_ticket_++, changed_);
  for (;;) {
    bool first = me.first();
    if (first && editor_) {
      Idle got = std::move(*editor_);
      editor_.reset();
      me.leave();
      lock.unlock();
      if (mysql_ping(got.session.get()) == 0)
        return Lease(shared_from_this(), std::move(got.session), got.born);
      // The session is gone, and its state with it: the pool gives the editor a new one.
      got.session.reset();
      lock.lock();
      --open_;
      editor_session_ = nullptr;
      editor_in_transaction_ = false;
      me.rejoin_first();
      continue;
    }
    if (first && !editor_session_ && !editor_opening_) {
      editor_opening_ = true;
      me.leave();
      lock.unlock();
      // acquire_until locks mutex_ itself, so it must be free here. The session it returns still
      // counts in open_, which leaves other commands one fewer while the editor keeps it.
      auto lease = acquire_until(deadline);
      lock.lock();
      editor_opening_ = false;
      if (lease) editor_session_ = lease->get();
      changed_.notify_all();
      return lease;
    }
    if (auto waited = me.wait(lock, deadline); !waited) return fail(std::move(waited.error()));
  }
}

bool MySqlLive::editor_in_transaction() const {
  std::lock_guard lock(mutex_);
  return editor_in_transaction_;
}

void MySqlLive::give_back(MySqlPtr session, Clock::time_point born) {
  bool in_transaction = (session->server_status & SERVER_STATUS_IN_TRANS) != 0;
  std::unique_lock lock(mutex_);
  if (session.get() == editor_session_) {
    editor_in_transaction_ = in_transaction;
    editor_ = Idle{std::move(session), born, Clock::now()};
  } else if (in_transaction) {
    // Nobody can end this transaction any more: closing the session rolls it back.
    --open_;
    // Closing talks to the server, so other callers are not made to wait for it.
    lock.unlock();
    session.reset();
  } else {
    idle_.push_back(Idle{std::move(session), born, Clock::now()});
  }
  changed_.notify_all();
}

MySqlLive::Lease::~Lease() {
  // A moved-from lease holds null pointers and gives nothing back.
  if (pool_ && session_) pool_->give_back(std::move(session_), born_);
}

}  // namespace marovent::db
