#pragma once

#include <optional>
#include <string>

#include "util/result.hpp"

namespace marovent::keychain {

// Secrets by account under the application identifier, kept by the desktop's Secret Service.
// Reading a missing entry yields nullopt; removing a missing entry succeeds.
class PasswordStore {
 public:
  virtual ~PasswordStore() = default;
  virtual Result<std::optional<std::string>> get(const std::string& account) = 0;
  virtual Result<void> set(const std::string& account, const std::string& secret) = 0;
  virtual Result<void> remove(const std::string& account) = 0;
};

// The process's one store, opened on first use.
PasswordStore& shared_password_store();

}  // namespace marovent::keychain
