#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// The password-store commands: each goes straight to the store, keeps nothing and checks no
// identifier against the catalog. Reads reply the secret or null; saves and deletes null.
Result<Json> save_connection_password(AppHandle& app, const std::string& connection_id,
                                      const std::string& password);
Result<Json> get_connection_password(AppHandle& app, const std::string& connection_id);
Result<Json> delete_connection_password(AppHandle& app, const std::string& connection_id);
Result<Json> save_connection_ssh_password(AppHandle& app, const std::string& connection_id,
                                          const std::string& password);
Result<Json> get_connection_ssh_password(AppHandle& app, const std::string& connection_id);
Result<Json> delete_connection_ssh_password(AppHandle& app, const std::string& connection_id);
Result<Json> save_connection_ssh_passphrase(AppHandle& app, const std::string& connection_id,
                                            const std::string& passphrase);
Result<Json> get_connection_ssh_passphrase(AppHandle& app, const std::string& connection_id);
Result<Json> delete_connection_ssh_passphrase(AppHandle& app, const std::string& connection_id);

// For backend code: the database password of a saved connection (nullopt when none is kept),
// and the removal of each of its three secrets.
Result<std::optional<std::string>> get_connection_password_internal(AppHandle& app,
                                                                    std::string_view connection_id);
Result<void> delete_connection_password_internal(AppHandle& app, std::string_view connection_id);
Result<void> delete_connection_ssh_password_internal(AppHandle& app,
                                                     std::string_view connection_id);
Result<void> delete_connection_ssh_passphrase_internal(AppHandle& app,
                                                       std::string_view connection_id);

}  // namespace marovent::commands
