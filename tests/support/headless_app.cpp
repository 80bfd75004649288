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
}

std::vector<HeadlessApp::Event> HeadlessApp::events() const {
  std::lock_guard lock(events_mutex_);
  return events_;
}

}  // namespace marovent
