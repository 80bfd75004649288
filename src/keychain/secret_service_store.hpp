#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "keychain/password_store.hpp"

typedef struct _SecretService SecretService;

namespace marovent::keychain {

// Entries on the desktop's Secret Service through libsecret, each found by the attributes
// service (the application identifier) and account. The connection to the service is made on
// first use; when that fails, the failure stands for the rest of the process.
class SecretServiceStore final : public PasswordStore {
 public:
  explicit SecretServiceStore(std::string service);
  ~SecretServiceStore() override;
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  Result<std::optional<std::string>> get(const std::string& account) override;
  Result<void> set(const std::string& account, const std::string& secret) override;
  Result<void> remove(const std::string& account) override;

 private:
  Result<SecretService*> service();

  std::string service_name_;
  std::once_flag connect_once_;
  SecretService* connection_ = nullptr;
  std::string connect_error_;
};

}  // namespace marovent::keychain
