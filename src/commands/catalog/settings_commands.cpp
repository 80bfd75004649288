/*
 * The settings commands work on the locked store and return either JSON or the error of the first
 * step that failed. Both readers go through one helper that releases the lock before the record is
 * turned into JSON or file text. The two writers hold the lock across their store call and answer
 * with JSON null.
 */
#include "commands/catalog/settings_commands.hpp"

#include "lib/app_state.hpp"
#include "models/settings_file.hpp"
#include "store/settings_store.hpp"

namespace marovent::commands {

Result<Settings> get_settings_inner(Poisonable<Store>& store) {
  auto guard = store.lock();
  if (!guard) return fail(guard.error());
  return catalog::get_settings(**guard);
}

Result<Json> get_settings(AppState& state) {
  auto settings = get_settings_inner(state.store);
  if (!settings) return fail(settings.error());
  return to_json(*settings);
}

Result<Json> update_setting(AppState& state, const std::string& key, const std::string& value) {
  auto guard = state.store.lock();
  if (!guard) return fail(guard.error());
  if (auto r = catalog::update_setting(**guard, key, value); !r) return fail(r.error());
  // A null reply is still success: failure travels in the Result's error, not in its value.
  return nullptr;
}

Result<Json> export_settings(AppState& state) {
  auto settings = get_settings_inner(state.store);
  if (!settings) return fail(settings.error());
  return settings_file_text(*settings);
}

Result<Json> import_settings(AppState& state, const std::string& json) {
  // The file is read whole before the store is touched.
  auto entries = read_settings_file(json);
  if (!entries) return fail(entries.error());
  auto guard = state.store.lock();
  if (!guard) return fail(guard.error());
  if (auto r = catalog::apply_settings(**guard, *entries); !r) return fail(r.error());
  return nullptr;
}

}  // namespace marovent::commands
