#pragma once

#include <string>
#include <string_view>

#include "models/settings.hpp"
#include "util/result.hpp"

namespace marovent {

// The settings file: {"schemaVersion":1,"settings":{…}} in compact form, the record as read
// (defaults filled in, sizes clamped).
std::string settings_file_text(const Settings& settings);

}  // namespace marovent
