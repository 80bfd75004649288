#pragma once

#include <string>
#include <string_view>

#include "models/app_settings.hpp"
#include "util/result.hpp"

namespace marovent {

// The settings file: {"schemaVersion":1,"settings":{…}} in compact form, the record as read
// (defaults filled in, sizes clamped).
std::string settings_file_text(const Settings& settings);

// Reads a settings file into the texts to store, by key: fourteen keys, or fifteen when the
// file carries a tag order (without one the stored order stays). Values are checked for their
// JSON types only. Fails with "invalid settings file: {}" and the reader's message, which ends
// with the position of the problem.
Result<StoredSettings> read_settings_file(std::string_view text);

}  // namespace marovent
