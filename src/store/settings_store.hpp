#pragma once

#include <string>

#include "models/app_settings.hpp"
#include "store/store.hpp"
#include "util/result.hpp"

namespace marovent {

namespace catalog {

// The preferences as a record: lenient, so stored texts never make the read fail.
Result<Settings> get_settings(Store& store);

// Stores one text under its key, replacing what was there; neither is validated.
Result<void> update_setting(Store& store, const std::string& key, const std::string& value);

// Stores every entry in one transaction: all of them, or on failure none. Keys that the map
// does not name are left as they are.
Result<void> apply_settings(Store& store, const StoredSettings& entries);

}  // namespace catalog

}  // namespace marovent
