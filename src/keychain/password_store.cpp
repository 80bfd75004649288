/*
 * Gives every caller the same store, a static built during the first call.
 */
#include "keychain/password_store.hpp"

#include "keychain/secret_service_store.hpp"
#include "util/app_identity.hpp"

namespace marovent::keychain {

PasswordStore& shared_password_store() {
  static SecretServiceStore store(kAppIdentifier);
  return store;
}

}  // namespace marovent::keychain
