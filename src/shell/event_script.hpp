#pragma once

#include <string>

#include "util/json.hpp"

namespace marovent::shell {

// The script that hands one event to the page's dispatcher, if it has one.
std::string event_script(const std::string& event, const Json& payload);

}  // namespace marovent::shell
