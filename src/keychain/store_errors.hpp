#pragma once

#include <string>
#include <string_view>

namespace marovent::keychain {

inline constexpr const char* kLockedText = "keychain locked or protected data unavailable";

// The text of a failure to reach the Secret Service when the store is first used.
std::string init_failure_text(std::string_view service_message);
// Whether `text` is such a failure: there is no store, so it holds nothing either.
bool is_init_failure_text(std::string_view text);

// The text of a failed store operation: the locked case when the service says so (or its
// message reads like it), otherwise "keyring error: {}" with the service's own message.
std::string operation_failure_text(std::string_view service_message, bool service_says_locked);

}  // namespace marovent::keychain
