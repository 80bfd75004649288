#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <source_location>
#include <string_view>
#include <thread>

namespace marovent::test_support {

// How long a test waits for what another thread or the server does. The bound only keeps a
// broken build from hanging the run, it is not what the test measures, so it leaves room for a
// loaded sanitizer run.
inline constexpr std::chrono::seconds wait_bound{60};

// Waits for a state change that another thread or the server causes: false once `bound` passed
// first.
template <class F>
bool eventually(F done, std::chrono::milliseconds bound = wait_bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Fails the test where the caller waited, and ends its process: a background call that did not
// return would block the test for good where its future or thread is destroyed. Every test runs
// in a process of its own, so the others still run.
[[noreturn]] inline void end_stuck_test(std::string_view what, std::chrono::milliseconds bound,
                                        const std::source_location& where) {
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "gave up after " << std::chrono::duration_cast<std::chrono::seconds>(bound).count()
      << " s waiting for " << what;
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

// As eventually, where a background call still runs that only the rest of the test would end:
// returning early would leave it blocking the test's end, so past the bound the test ends.
template <class F>
void eventually_or_end(F done, std::string_view what, std::chrono::milliseconds bound = wait_bound,
                       std::source_location where = std::source_location::current()) {
  if (!eventually(done, bound)) end_stuck_test(what, bound, where);
}

// The outcome of a background call (a std::future or std::shared_future) once it is ready.
template <class Future>
decltype(auto) reply_within(Future&& reply, std::string_view what,
                            std::chrono::milliseconds bound = wait_bound,
                            std::source_location where = std::source_location::current()) {
  if (reply.wait_for(bound) != std::future_status::ready) end_stuck_test(what, bound, where);
  return reply.get();
}

// Calls `nudge()` until the background call `reply` is ready, as a cancel is sent again until
// the run it is meant for has started and stopped.
template <class Future, class Nudge>
void nudge_until_ready(Future& reply, Nudge nudge, std::string_view what,
                       std::chrono::milliseconds bound = wait_bound,
                       std::source_location where = std::source_location::current()) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (reply.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() > deadline) end_stuck_test(what, bound, where);
    nudge();
  }
}

}  // namespace marovent::test_support
