#include "keychain/password_store.hpp"

namespace marovent::keychain {

namespace {
// Placeholder until the Secret Service backend is wired in.
class UnavailableStore final : public PasswordStore {
 public:
  Result<std::optional<std::string>> get(const std::string&) override { return fail(kText); }
  Result<void> set(const std::string&, const std::string&) override { return fail(kText); }
  Result<void> remove(const std::string&) override { return fail(kText); }

 private:
  static constexpr const char* kText = "password store not available";
};
}  // namespace

PasswordStore& shared_password_store() {
  static UnavailableStore store;
  return store;
}

}  // namespace marovent::keychain
