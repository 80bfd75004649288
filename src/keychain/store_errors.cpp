/*
 * Builds the store's error texts, whose wording doubles as the kind of error: an unreachable
 * service gets a fixed prefix, a locked store becomes kLockedText, and anything else keeps its own
 * message.
 */
#include "keychain/store_errors.hpp"

#include <array>

#include <fmt/format.h>

namespace marovent::keychain {

namespace {
// Messages by which a store tells that it is locked or will not hand its data out.
constexpr std::array<std::string_view, 6> kLockedMarkers = {"interaction not allowed",
                                                            "errSecNotAvailable",
                                                            "errSecReadOnly",
                                                            "-25291",
                                                            "-25292",
                                                            "-25308"};

// The match is a case-sensitive substring search, so "error -25308 occurred" counts as locked.
bool reads_as_locked(std::string_view message) {
  for (auto marker : kLockedMarkers)
    if (message.find(marker) != std::string_view::npos) return true;
  return false;
}
}  // namespace

// Shared by the builder and the check below, so a change here reaches both together.
constexpr std::string_view kInitFailurePrefix =
    "plugin initialization failed: dbus secret service init failed: ";

std::string init_failure_text(std::string_view service_message) {
  return fmt::format("{}{}", kInitFailurePrefix, service_message);
}

bool is_init_failure_text(std::string_view text) {
  return text.starts_with(kInitFailurePrefix);
}

std::string operation_failure_text(std::string_view service_message, bool service_says_locked) {
  // Either signal alone is enough, and the service's message is then dropped.
  if (service_says_locked || reads_as_locked(service_message)) return kLockedText;
  return fmt::format("keyring error: {}", service_message);
}

}  // namespace marovent::keychain
