#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "models/db_config.hpp"
#include "util/json.hpp"

namespace marovent {

class AppState;

// The reply of `test_connection`; absent fields are left out of the JSON object.
struct TestConnectionResult {
  bool ok = false;
  std::optional<std::string> error;
  std::optional<std::string> server_version;
  std::optional<std::uint64_t> latency_ms;

  static TestConnectionResult failure(std::string error) {
    return {.ok = false, .error = std::move(error), .server_version = {}, .latency_ms = {}};
  }
  Json to_json() const;
};

// Nothing when the settings can be tried, else the message for the user.
std::optional<std::string> validate_test_input(const DbConfig& config);

// Checks whether the settings reach the server and log in, then closes everything it opened,
// the probe tunnel included. Always replies a result; failures are in it, cleaned by the
// test-and-tool rule except for the validation messages.
TestConnectionResult test_connection(AppState& state, const DbConfig& config);

}  // namespace marovent
