/*
 * Pins the texts that keychain failures are turned into and the account names under which a
 * connection's secrets are filed. Both are pure functions of their arguments, so no keychain is
 * needed to run these tests.
 */
#include <gtest/gtest.h>

#include "keychain/accounts.hpp"
#include "keychain/store_errors.hpp"

namespace marovent::keychain {
namespace {

TEST(KeychainErrors, FailuresReadAsLockedOrPassTheStoresText) {
  struct Case {
    const char* message;
    bool says_locked;
    const char* expected;
  };
  // The flag is enough for a failure to read as locked; with the flag off, the message decides.
  // Codes are told apart exactly: -25308 reads as locked, while -25300 passes through behind the
  // "keyring error" prefix.
  const Case cases[] = {
      {"Cannot create an item in a locked collection", true,
       "keychain locked or protected data unavailable"},
      {"User interaction not allowed.", false, "keychain locked or protected data unavailable"},
      {"errSecNotAvailable", false, "keychain locked or protected data unavailable"},
      {"errSecReadOnly", false, "keychain locked or protected data unavailable"},
      {"OSStatus -25291", false, "keychain locked or protected data unavailable"},
      {"OSStatus -25292", false, "keychain locked or protected data unavailable"},
      {"OSStatus -25308", false, "keychain locked or protected data unavailable"},
      {"No such interface", false, "keyring error: No such interface"},
      {"OSStatus -25300", false, "keyring error: OSStatus -25300"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(operation_failure_text(c.message, c.says_locked), c.expected) << c.message;
  EXPECT_EQ(init_failure_text("Could not connect"),
            "plugin initialization failed: dbus secret service init failed: Could not connect");
}

TEST(KeychainAccounts, EachSecretHasItsOwnAccount) {
  const std::string id = "5f0c2b1e-8a4d-4c6e-9b2a-0d1e2f3a4b5c";
  // The database password is filed under the bare id, without a prefix of its own. That is what
  // makes prefixed ids dangerous: the database account of an id "ssh_password:x" would equal the
  // SSH password account of "x".
  EXPECT_EQ(database_password_account(id), id);
  EXPECT_EQ(ssh_password_account(id), "ssh_password:" + id);
  EXPECT_EQ(ssh_passphrase_account(id), "ssh_passphrase:" + id);
}

// An SSH secret's account must never be reachable as another connection's account.
TEST(KeychainAccounts, IdentifiersWithAnAccountPrefixAreRefused) {
  // The last id has nothing after its colon and is refused as well, so the prefix alone decides.
  for (std::string id : {"ssh_password:x", "ssh_passphrase:x", "ssh_password:"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(database_password_account(id), fail(kReservedIdText));
    EXPECT_EQ(ssh_password_account(id), fail(kReservedIdText));
    EXPECT_EQ(ssh_passphrase_account(id), fail(kReservedIdText));
  }
  // Only the exact prefixes are reserved.
  EXPECT_EQ(database_password_account("ssh_password"), "ssh_password");
  EXPECT_EQ(database_password_account("SSH_PASSWORD:x"), "SSH_PASSWORD:x");
}

}  // namespace
}  // namespace marovent::keychain
