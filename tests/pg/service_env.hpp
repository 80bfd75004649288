#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace marovent::testing_env {

// A variable that scripts/test-services sets. Missing, it fails the test: in CI every label
// runs, and a test whose server is absent must not pass by skipping.
inline std::string require_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    ADD_FAILURE() << "environment variable " << name
                  << " is not set: start the servers with scripts/test-services";
    throw std::runtime_error(std::string("missing ") + name);
  }
  return v;
}

inline std::uint16_t require_port(const char* name) {
  return static_cast<std::uint16_t>(std::stoi(require_env(name)));
}

}  // namespace marovent::testing_env
