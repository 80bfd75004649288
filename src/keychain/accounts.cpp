#include "keychain/accounts.hpp"

#include <fmt/format.h>

namespace marovent::keychain {

namespace {
std::string ssh_account(std::string_view kind, std::string_view connection_id) {
  return fmt::format("ssh_{}:{}", kind, connection_id);
}
}  // namespace

std::string database_password_account(std::string_view connection_id) {
  return std::string(connection_id);
}

std::string ssh_password_account(std::string_view connection_id) {
  return ssh_account("password", connection_id);
}

std::string ssh_passphrase_account(std::string_view connection_id) {
  return ssh_account("passphrase", connection_id);
}

}  // namespace marovent::keychain
