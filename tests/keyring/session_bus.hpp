#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace marovent::test_support {

// The bus that scripts/test-services started; without it these tests must fail, not skip.
inline std::string require_session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address)
    ADD_FAILURE() << "DBUS_SESSION_BUS_ADDRESS is not set: run the tests under "
                     "scripts/test-services (make test does)";
  return address ? address : "";
}

}  // namespace marovent::test_support
