#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent::keychain {

// The SSH secrets' accounts are these prefixes followed by the connection identifier, so an
// identifier that begins with one would reach another connection's SSH secret.
inline constexpr const char* kReservedIdText =
    "connectionId must not start with \"ssh_password:\" or \"ssh_passphrase:\"";

// Accounts of a saved connection's three secrets. They name the entries for good: changing
// them loses every saved secret. An identifier with a reserved prefix gets kReservedIdText.
Result<std::string> database_password_account(std::string_view connection_id);
Result<std::string> ssh_password_account(std::string_view connection_id);
Result<std::string> ssh_passphrase_account(std::string_view connection_id);

}  // namespace marovent::keychain
