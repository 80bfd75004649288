#pragma once

#include <string>

#include "models/app_settings.hpp"
#include "store/store.hpp"
#include "util/json.hpp"
#include "util/poisonable.hpp"
#include "util/result.hpp"

namespace marovent {
class AppState;
}

namespace marovent::commands {

// Reads the record under the application state's store lock.
Result<Settings> get_settings_inner(Poisonable<Store>& store);

Result<Json> get_settings(AppState& state);
Result<Json> update_setting(AppState& state, const std::string& key, const std::string& value);
// The settings file's text.
Result<Json> export_settings(AppState& state);
// Stores every preference of a settings file in one transaction, or nothing.
Result<Json> import_settings(AppState& state, const std::string& json);

}  // namespace marovent::commands
