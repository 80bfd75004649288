/*
 * Gives a test an application state that has been through app_setup on a scratch folder, with
 * short ways to look into its connection pool and to build a DbConfig from JSON. A failing setup
 * or parse marks the test failed without stopping it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/headless_app.hpp"
#include "../support/scratch_dir.hpp"
#include "app/startup.hpp"
#include "commands/live/connection.hpp"
#include "lib/app_state.hpp"

namespace marovent::test_support {

// A started application without a window, in a data directory of the test's own.
class StartedApp {
 public:
  StartedApp() {
    app_ = std::make_unique<HeadlessApp>(dir_.path() / "data");
    auto started = app_setup(*app_);
    if (!started) ADD_FAILURE() << started.error();
  }

  AppState& state() { return *app_->state(); }
  const std::filesystem::path& dir() const { return dir_.path(); }

  // The lock is a temporary held to the end of the full expression, so the caller never keeps the
  // pool locked.
  bool in_pool(const std::string& id) { return state().pools.lock()->contains(id); }
  std::vector<std::string> pool_ids() { return state().pools.lock()->ids(); }
  std::optional<db::DbHandle> live(const std::string& id) { return state().pools.lock()->get(id); }

 private:
  ScratchDir dir_;  // outlives the application that works in it
  std::unique_ptr<HeadlessApp> app_;
};

inline Json config_json(std::initializer_list<std::pair<const char*, Json>> fields) {
  Json j = Json::object();
  for (const auto& [k, v] : fields) j[k] = v;
  return j;
}

// ASSERT needs a function returning void, so a bad config is recorded with ADD_FAILURE and a
// default one is returned.
inline DbConfig config_of(const Json& j) {
  auto c = DbConfig::read(j);
  if (!c) ADD_FAILURE() << c.error();
  return c ? *c : DbConfig{};
}

}  // namespace marovent::test_support
