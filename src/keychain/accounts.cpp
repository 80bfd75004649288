/*
 * Builds the account names under which a connection's secrets are stored. The three public
 * functions differ only in the prefix they pass to account, which refuses a reserved identifier
 * before joining the two.
 */
#include "keychain/accounts.hpp"

#include <fmt/format.h>

namespace marovent::keychain {

namespace {

constexpr std::string_view kSshPasswordPrefix = "ssh_password:";
constexpr std::string_view kSshPassphrasePrefix = "ssh_passphrase:";

bool reserved(std::string_view connection_id) {
  return connection_id.starts_with(kSshPasswordPrefix) ||
         connection_id.starts_with(kSshPassphrasePrefix);
}

Result<std::string> account(std::string_view prefix, std::string_view connection_id) {
  if (reserved(connection_id)) return fail(kReservedIdText);
  return fmt::format("{}{}", prefix, connection_id);
}

}  // namespace

Result<std::string> database_password_account(std::string_view connection_id) {
  // Without a prefix the identifier itself is the account, so "ssh_password:7" would equal
  // connection 7's SSH password account.
  return account("", connection_id);
}

Result<std::string> ssh_password_account(std::string_view connection_id) {
  return account(kSshPasswordPrefix, connection_id);
}

Result<std::string> ssh_passphrase_account(std::string_view connection_id) {
  return account(kSshPassphrasePrefix, connection_id);
}

}  // namespace marovent::keychain
