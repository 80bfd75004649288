#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.hpp"

// The application with live connections opened through db_connect, and commands called by
// name as the page calls them.
class LiveAppTest : public AppTest {
 protected:
  void connect(const std::string& id, const marovent::Json& config) {
    auto r = call("db_connect", {{"connectionId", id}, {"config", config}});
    ASSERT_TRUE(r) << r.error();
  }
  // The reply of a command that must succeed.
  marovent::Json ok(const std::string& name, const marovent::Json& args) {
    auto r = call(name, args);
    EXPECT_TRUE(r) << name << ": " << r.error();
    return r.value_or(marovent::Json());
  }
  // The error of a command that must fail.
  std::string error(const std::string& name, const marovent::Json& args) {
    auto r = call(name, args);
    EXPECT_FALSE(r) << name << " replied " << (r ? r->dump() : "");
    return r ? "" : r.error();
  }
};
