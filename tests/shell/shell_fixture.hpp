#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "shell/shell.hpp"

namespace marovent::shell {

// The test page (tests/shell/fixture-dist), embedded like the interface.
const AssetTable& fixture_assets();

namespace testing_support {

// Runs the main loop until `done` holds; fails the test if it never does.
void run_until(const std::function<bool()>& done, const char* what);

// Runs `body` as an async function in the page and returns its value as JSON (a promise is
// awaited). `ipc(cmd, args)` is defined for the body: it resolves {ok: value} or {err: text}.
Json page_call(WebKitWebView* view, const std::string& body);

// A shell on the test page with the given commands, its page loaded; with the web-process
// extension in `web_extensions` where one is named (none is beside the tests' executables).
std::unique_ptr<Shell> start_test_shell(const Registry& registry, SetupHook setup = {},
                                        RunEventHook on_run_event = {},
                                        std::filesystem::path web_extensions = {});

}  // namespace testing_support
}  // namespace marovent::shell
