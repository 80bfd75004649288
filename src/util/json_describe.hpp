#pragma once

#include <string>

#include "util/json.hpp"

namespace marovent {

// How a JSON value is named in "invalid type: {}, expected {}" texts, e.g. `integer `5``,
// `string "abc"`, `floating point `5.5``, `null`, `sequence`, `map`, `boolean `true``.
std::string describe_json_value(const Json& value);

// "invalid type: {actual}, expected {expected}"
std::string invalid_type_text(const Json& actual, std::string_view expected);

}  // namespace marovent
