#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/schema/objects/build_ddl.hpp"
#include "util/json.hpp"

namespace marovent::db::object_crud::testing {

// What a request gave: its statements, or one element "error: " and the message.
using Outcome = std::vector<std::string>;

// Stands in for the server's verifier: a fixed text that shows which role and password it was
// made from, so that a statement can be checked for carrying it rather than the password.
inline Result<std::string> fixed_encoder(const std::string& role, const std::string& password) {
  return "SCRAM-SHA-256$4096:fixed:" + role + ":" + std::to_string(password.size());
}

inline Outcome build(std::string_view kind, const std::string& params_json) {
  auto statements = build_ddl(kind, Json::parse(params_json), fixed_encoder);
  if (!statements) return {"error: " + statements.error()};
  return *statements;
}

inline Outcome error(const std::string& message) {
  return {"error: " + message};
}

// One request and what it must give, byte for byte.
struct BuildCase {
  std::string what;
  std::string params;  // JSON text
  Outcome expected;
};

inline void expect_cases(std::string_view kind, const std::vector<BuildCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(build(kind, c.params), c.expected) << c.what;
}

}  // namespace marovent::db::object_crud::testing
