/*
 * Reads, changes, exports and imports the settings kept in the store. Each handler locks the store
 * for its own access and returns a failed lock or store call as its error. The two that read share
 * get_settings_inner, and the commands are all registered as synchronous.
 */
#include "commands/settings.hpp"

#include "lib/app_state.hpp"
#include "lib/command_builder.hpp"
#include "models/settings_file.hpp"
#include "store/settings.hpp"

namespace marovent::commands {

// The guard ends with this function, so callers build their reply with the store unlocked. Calling
// it while already holding the store lock would lock twice.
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
  // Becomes JSON null, the reply for a success that has no data.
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
  // The entries go to the store in one call under one lock, so no other holder of that lock comes
  // in between.
  if (auto r = catalog::apply_settings(**guard, *entries); !r) return fail(r.error());
  return nullptr;
}

void register_settings_commands(Registry& registry) {
  registry.add(make_command<Inject::State>("import_settings", Mode::Sync, import_settings,
                                           arg<std::string>("json")));
  registry.add(make_command<Inject::State>("export_settings", Mode::Sync, export_settings));
  registry.add(make_command<Inject::State>("update_setting", Mode::Sync, update_setting,
                                           arg<std::string>("key"), arg<std::string>("value")));
  registry.add(make_command<Inject::State>("get_settings", Mode::Sync, get_settings));
}

}  // namespace marovent::commands
