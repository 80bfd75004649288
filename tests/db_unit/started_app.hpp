#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/headless_app.hpp"
#include "app/startup.hpp"
#include "commands/live/connection.hpp"
#include "lib/app_state.hpp"

namespace marovent::test_support {

// A started application without a window, in a data directory of the test's own.
class StartedApp {
 public:
  StartedApp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "marovent-conn-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    app_ = std::make_unique<HeadlessApp>(dir_ / "data");
    auto started = app_setup(*app_);
    if (!started) ADD_FAILURE() << started.error();
  }
  ~StartedApp() {
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  AppState& state() { return *app_->state(); }
  const std::filesystem::path& dir() const { return dir_; }

  bool in_pool(const std::string& id) { return state().pools.lock()->contains(id); }
  std::vector<std::string> pool_ids() { return state().pools.lock()->ids(); }
  std::optional<db::DbHandle> live(const std::string& id) { return state().pools.lock()->get(id); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<HeadlessApp> app_;
};

inline Json config_json(std::initializer_list<std::pair<const char*, Json>> fields) {
  Json j = Json::object();
  for (const auto& [k, v] : fields) j[k] = v;
  return j;
}

inline DbConfig config_of(const Json& j) {
  auto c = DbConfig::read(j);
  if (!c) ADD_FAILURE() << c.error();
  return c ? *c : DbConfig{};
}

}  // namespace marovent::test_support
