#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/command_table.hpp"
#include "headless_app.hpp"
#include "lib/app_state.hpp"
#include "lib/dispatch.hpp"
#include "no_tunnels.hpp"
#include "scratch_dir.hpp"
#include "store/store.hpp"

// The application without a window over a scratch data directory: its catalog, its state and
// the real command table, so commands are run the way the page runs them.
class AppTest : public ::testing::Test {
 protected:
  AppTest() : app(dir.path() / "data") {
    std::filesystem::create_directories(dir.path() / "data");
    auto store = marovent::Store::open((dir.path() / "data" / "marovent.db").string());
    if (!store) throw std::runtime_error(store.error());
    state = std::make_shared<marovent::AppState>(
        std::move(*store), std::make_shared<marovent::test_support::NoTunnels>());
    app.register_state(state);
  }

  // Runs a command by name through the registry: its reply as JSON, or its error text.
  marovent::Result<marovent::Json> call(const std::string& name,
                                        const marovent::Json& args = marovent::Json::object()) {
    const auto* command = registry.find(name);
    if (!command) return marovent::fail(marovent::command_not_found_text(name));
    auto reply = marovent::run_command(*command, {state.get(), &app}, args);
    if (!reply) return marovent::fail(reply.error());
    return marovent::Json::parse(*reply);
  }

  ScratchDir dir;
  marovent::HeadlessApp app;
  std::shared_ptr<marovent::AppState> state;
  marovent::Registry registry = marovent::build_command_table();
};
