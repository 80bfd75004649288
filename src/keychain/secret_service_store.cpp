#include "keychain/secret_service_store.hpp"

#include <memory>

#include <fmt/format.h>
#include <libsecret/secret.h>

#include "keychain/password_store.hpp"
#include "keychain/store_errors.hpp"
#include "util/app_identity.hpp"

namespace marovent::keychain {

namespace {

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct TableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
struct ItemsFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemsPtr = std::unique_ptr<GList, ItemsFree>;

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema v{};
    v.name = "dev.marovent.app.Secret";
    // Entries are found by service and account alone, whoever wrote them.
    v.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    v.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return v;
  }();
  return &s;
}

// The table borrows the texts: both must outlive it.
TablePtr attributes(const std::string& service, const std::string& account) {
  TablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"),
                      const_cast<char*>(account.c_str()));
  return table;
}

std::string failure_text(const GError* error) {
  bool locked = error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED;
  return operation_failure_text(error->message, locked);
}

// Every entry under the attributes, unlocked first. An entry that stays locked (the unlock
// prompt was dismissed or cannot be shown) is a failure: reading it as absent would pass a
// locked store off as one without the secret.
Result<ItemsPtr> find_items(SecretService* service, GHashTable* attrs, bool load_secrets) {
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                              (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
  GError* raw = nullptr;
  ItemsPtr items(secret_service_search_sync(service, schema(), attrs, flags, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) return fail(failure_text(error.get()));
  for (GList* l = items.get(); l; l = l->next)
    if (secret_item_get_locked(SECRET_ITEM(l->data))) return fail(kLockedText);
  return items;
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::string service) : service_name_(std::move(service)) {}

SecretServiceStore::~SecretServiceStore() {
  if (connection_) g_object_unref(connection_);
}

Result<SecretService*> SecretServiceStore::service() {
  std::lock_guard lock(connect_mutex_);
  if (connection_) return connection_;
  GError* raw = nullptr;
  // Opening the session up front proves that a Secret Service answers on the bus.
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  ErrorPtr error(raw);
  if (!s) return fail(init_failure_text(error ? error->message : "no Secret Service"));
  connection_ = s;
  return connection_;
}

Result<std::optional<std::string>> SecretServiceStore::get(const std::string& account) {
  auto s = service();
  if (!s) return fail(std::move(s.error()));
  auto attrs = attributes(service_name_, account);
  auto items = find_items(*s, attrs.get(), true);
  if (!items) return fail(std::move(items.error()));
  if (!*items) return std::optional<std::string>();
  ValuePtr value(secret_item_get_secret(SECRET_ITEM((*items)->data)));
  if (!value) return fail(kLockedText);
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return std::optional<std::string>(std::string(bytes, length));
}

Result<void> SecretServiceStore::set(const std::string& account, const std::string& secret) {
  auto s = service();
  if (!s) return fail(std::move(s.error()));
  auto attrs = attributes(service_name_, account);
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  auto label = fmt::format("{}: {}", service_name_, account);
  GError* raw = nullptr;
  gboolean stored = secret_service_store_sync(*s, schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                              label.c_str(), value.get(), nullptr, &raw);
  ErrorPtr error(raw);
  if (error) return fail(failure_text(error.get()));
  // No error but nothing stored: the unlock prompt was dismissed or could not be shown.
  if (!stored) return fail(kLockedText);
  return {};
}

Result<void> SecretServiceStore::remove(const std::string& account) {
  auto s = service();
  if (!s) return fail(std::move(s.error()));
  auto attrs = attributes(service_name_, account);
  // Nothing found is success: the entry is as gone as asked.
  auto items = find_items(*s, attrs.get(), false);
  if (!items) return fail(std::move(items.error()));
  for (GList* l = items->get(); l; l = l->next) {
    GError* raw = nullptr;
    secret_item_delete_sync(SECRET_ITEM(l->data), nullptr, &raw);
    ErrorPtr error(raw);
    if (error) return fail(failure_text(error.get()));
  }
  return {};
}

PasswordStore& shared_password_store() {
  static SecretServiceStore store(kAppIdentifier);
  return store;
}

}  // namespace marovent::keychain
