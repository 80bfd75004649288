#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/app_handle.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatch.hpp"

namespace marovent::testing {

// The application handle without a window: a data directory of its own and the events kept.
class HeadlessApp final : public AppHandle {
 public:
  explicit HeadlessApp(std::filesystem::path data_dir = {}) : data_dir_(std::move(data_dir)) {}

  Result<std::filesystem::path> app_data_dir() const override { return data_dir_; }
  std::filesystem::path resource_dir() const override { return data_dir_; }
  void emit(const std::string& event, const Json& payload) override {
    events.push_back({{"event", event}, {"payload", payload}});
  }
  AppState* state() const override { return state_.get(); }
  void register_state(std::shared_ptr<AppState> state) override { state_ = std::move(state); }

  std::vector<Json> events;

 private:
  std::filesystem::path data_dir_;
  std::shared_ptr<AppState> state_;
};

// Runs synchronous commands of the program's table as the bridge would, parsing the reply.
class CommandRunner {
 public:
  explicit CommandRunner(AppHandle& app) : app_(app), table_(build_command_table()) {}

  Result<Json> operator()(const std::string& name, const Json& args = Json::object()) {
    const Command* command = table_.find(name);
    if (!command) return fail(command_not_found_text(name));
    auto reply = run_command(*command, {app_.state(), &app_}, args);
    if (!reply) return fail(std::move(reply.error()));
    return Json::parse(*reply);
  }

 private:
  AppHandle& app_;
  Registry table_;
};

}  // namespace marovent::testing
