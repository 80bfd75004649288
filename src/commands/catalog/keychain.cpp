/*
 * Gives each of a connection's three secrets (database password, SSH password, SSH key passphrase)
 * its save, read and delete command. Every function first derives an account name from the
 * connection identifier, then calls the application's password store with it. The commands go
 * through three shared helpers that turn the outcome into JSON, while the internal variants hand
 * back the store's own result for backend callers. Nothing is cached here, so each call reaches
 * the store.
 */
#include "commands/catalog/keychain.hpp"

#include "keychain/accounts.hpp"

namespace marovent::commands {

namespace {

// Success replies null, so the secret is never echoed back to the caller.
Result<Json> save(AppHandle& app, const std::string& account, const std::string& secret) {
  auto r = app.passwords().set(account, secret);
  if (!r) return fail(std::move(r.error()));
  return Json();
}

Result<Json> read(AppHandle& app, const std::string& account) {
  auto r = app.passwords().get(account);
  if (!r) return fail(std::move(r.error()));
  // Two levels are unwrapped: the outer result has already succeeded, and the inner optional tells
  // a kept secret from none, which replies null and is not an error.
  return *r ? Json(**r) : Json();
}

Result<Json> remove(AppHandle& app, const std::string& account) {
  auto r = app.passwords().remove(account);
  if (!r) return fail(std::move(r.error()));
  return Json();
}

}  // namespace

// Saving, reading and deleting must derive the account with the same function, or a saved secret
// could no longer be found or removed.
Result<Json> save_connection_password(AppHandle& app, const std::string& connection_id,
                                      const std::string& password) {
  return save(app, keychain::database_password_account(connection_id), password);
}

Result<Json> get_connection_password(AppHandle& app, const std::string& connection_id) {
  return read(app, keychain::database_password_account(connection_id));
}

Result<Json> delete_connection_password(AppHandle& app, const std::string& connection_id) {
  return remove(app, keychain::database_password_account(connection_id));
}

Result<Json> save_connection_ssh_password(AppHandle& app, const std::string& connection_id,
                                          const std::string& password) {
  return save(app, keychain::ssh_password_account(connection_id), password);
}

Result<Json> get_connection_ssh_password(AppHandle& app, const std::string& connection_id) {
  return read(app, keychain::ssh_password_account(connection_id));
}

Result<Json> delete_connection_ssh_password(AppHandle& app, const std::string& connection_id) {
  return remove(app, keychain::ssh_password_account(connection_id));
}

Result<Json> save_connection_ssh_passphrase(AppHandle& app, const std::string& connection_id,
                                            const std::string& passphrase) {
  return save(app, keychain::ssh_passphrase_account(connection_id), passphrase);
}

Result<Json> get_connection_ssh_passphrase(AppHandle& app, const std::string& connection_id) {
  return read(app, keychain::ssh_passphrase_account(connection_id));
}

Result<Json> delete_connection_ssh_passphrase(AppHandle& app, const std::string& connection_id) {
  return remove(app, keychain::ssh_passphrase_account(connection_id));
}

// Keeps the optional as it is, so a backend caller can tell a missing password from a failed read
// without unpacking JSON.
Result<std::optional<std::string>> get_connection_password_internal(
    AppHandle& app, std::string_view connection_id) {
  return app.passwords().get(keychain::database_password_account(connection_id));
}

Result<void> delete_connection_password_internal(AppHandle& app, std::string_view connection_id) {
  return app.passwords().remove(keychain::database_password_account(connection_id));
}

Result<void> delete_connection_ssh_password_internal(AppHandle& app,
                                                     std::string_view connection_id) {
  return app.passwords().remove(keychain::ssh_password_account(connection_id));
}

Result<void> delete_connection_ssh_passphrase_internal(AppHandle& app,
                                                       std::string_view connection_id) {
  return app.passwords().remove(keychain::ssh_passphrase_account(connection_id));
}

}  // namespace marovent::commands
