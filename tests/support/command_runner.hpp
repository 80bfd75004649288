#pragma once

#include <string>

#include "app/command_table.hpp"
#include "lib/app_handle.hpp"
#include "lib/dispatch.hpp"

namespace marovent::test_support {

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

}  // namespace marovent::test_support
