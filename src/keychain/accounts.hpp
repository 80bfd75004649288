#pragma once

#include <string>
#include <string_view>

namespace marovent::keychain {

// Accounts of a saved connection's three secrets. They name the entries for good: changing
// them loses every saved secret.
std::string database_password_account(std::string_view connection_id);
std::string ssh_password_account(std::string_view connection_id);
std::string ssh_passphrase_account(std::string_view connection_id);

}  // namespace marovent::keychain
