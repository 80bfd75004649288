#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "keychain/password_store.hpp"

typedef struct _SecretService SecretService;

namespace marovent::keychain {

// Entries on the desktop's Secret Service through libsecret, each found by the attributes
// service (the application identifier) and account. The connection to the service is made on
// first use; when that fails, the next use tries again, so a Secret Service that starts later
// is found (a failure costs one round trip on the bus).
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
  std::mutex connect_mutex_;  // held while connecting, so only one use tries at a time
  SecretService* connection_ = nullptr;
};

}  // namespace marovent::keychain
