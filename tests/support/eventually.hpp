#pragma once

#include <chrono>
#include <thread>

namespace marovent::test_support {

// Waits for a state change that another thread or the server causes; the bound only keeps a
// broken build from hanging the run, it is not what the test measures.
template <class F>
bool eventually(F done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace marovent::test_support
