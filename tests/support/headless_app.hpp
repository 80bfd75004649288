#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/app_handle.hpp"

namespace marovent {

// An application without a window, for tests and tools: a given data directory (or none, to
// play a user whose data directory cannot be determined), events recorded instead of shown.
class HeadlessApp : public AppHandle {
 public:
  struct Event {
    std::string name;
    Json payload;
  };

  explicit HeadlessApp(std::optional<std::filesystem::path> data_dir,
                       std::filesystem::path resource_dir = {})
      : data_dir_(std::move(data_dir)), resource_dir_(std::move(resource_dir)) {}

  Result<std::filesystem::path> app_data_dir() const override;
  std::filesystem::path resource_dir() const override { return resource_dir_; }
  void emit(const std::string& event, const Json& payload) override;
  AppState* state() const override { return state_.get(); }
  void register_state(std::shared_ptr<AppState> state) override { state_ = std::move(state); }

  // What was emitted so far, in order.
  std::vector<Event> events() const;
  // Waits until at least `count` events were emitted, or `limit` passed; what was emitted.
  std::vector<Event> wait_for_events(std::size_t count,
                                     std::chrono::milliseconds limit = std::chrono::minutes(2));

 private:
  std::optional<std::filesystem::path> data_dir_;
  std::filesystem::path resource_dir_;
  std::shared_ptr<AppState> state_;
  mutable std::mutex events_mutex_;
  std::condition_variable event_added_;
  std::vector<Event> events_;
};

}  // namespace marovent
