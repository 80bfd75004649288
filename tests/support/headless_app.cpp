/*
 * Records emitted events under one mutex and hands out copies, so a caller can inspect its
 * snapshot while other threads keep emitting.
 */
#include "headless_app.hpp"

#include "lib/app_state.hpp"

namespace marovent {

Result<std::filesystem::path> HeadlessApp::app_data_dir() const {
  if (!data_dir_) return fail("unknown path");
  return *data_dir_;
}

void HeadlessApp::emit(const std::string& event, const Json& payload) {
  std::lock_guard lock(events_mutex_);
  events_.push_back({event, payload});
  event_added_.notify_all();
}

std::vector<HeadlessApp::Event> HeadlessApp::wait_for_events(std::size_t count,
                                                             std::chrono::milliseconds limit) {
  std::unique_lock lock(events_mutex_);
  // The count covers all events so far, not new ones: with 3 recorded, waiting for 2 returns all 3
  // at once. After a timeout the result can hold fewer than asked.
  event_added_.wait_for(lock, limit, [&] { return events_.size() >= count; });
  return events_;
}

std::vector<HeadlessApp::Event> HeadlessApp::events() const {
  std::lock_guard lock(events_mutex_);
  return events_;
}

}  // namespace marovent
