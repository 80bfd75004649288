/*
 * Drives one non-blocking libssh session for many threads. After each `call`, still under the
 * lock, the pending-output flag is refreshed, and the byte counter and connection status are
 * compared with the last look; a difference raises the change count that waiters sleep on. `pump`
 * takes the same path, so whatever it reads wakes them.
 */
#include "ssh/shared_session.hpp"

namespace marovent::ssh {

SharedSession::SharedSession(SessionWithSocket session) : link_(std::move(session)) {
  ssh_set_blocking(link_.session.get(), 0);
  ssh_set_counters(link_.session.get(), &socket_counts_, nullptr);
  fd_ = ssh_get_fd(link_.session.get());
  event_ = ssh_event_new();
  if (event_ && ssh_event_add_session(event_, link_.session.get()) != SSH_OK) {
    ssh_event_free(event_);
    event_ = nullptr;
  }
}

SharedSession::~SharedSession() {
  std::lock_guard lock(mutex_);
  if (event_) {
    ssh_event_remove_session(event_, link_.session.get());
    ssh_event_free(event_);
  }
  link_.session.reset();
  link_.socket.reset();
}

void SharedSession::wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // A change made between the caller's `call` and this wait is not lost: with `seen` 4 and
  // `changes_` already 5 it returns at once.
  changed_.wait_for(lock, limit, [&] { return changes_ != seen; });
}

void SharedSession::note_pending_output() {
  bool pending = (ssh_get_poll_flags(link_.session.get()) & SSH_WRITE_PENDING) != 0;
  // The exchange lets only the step from false to true notify, so a run of calls with output still
  // queued signals once.
  if (pending && !output_pending_.exchange(true) && notify_output_) notify_output_();
  if (!pending) output_pending_.store(false);
}

bool SharedSession::took_in_news() {
  bool closed = (ssh_get_status(link_.session.get()) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
  bool news = socket_counts_.in_bytes != bytes_seen_ || closed != closed_seen_;
  bytes_seen_ = socket_counts_.in_bytes;
  closed_seen_ = closed;
  return news;
}

bool SharedSession::pump() {
  return call([this](ssh_session s) {
    if (!event_) return false;
    if (ssh_event_dopoll(event_, 0) == SSH_ERROR) return false;
    return ssh_is_connected(s) != 0;
  });
}

}  // namespace marovent::ssh
