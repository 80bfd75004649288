#pragma once

#include <nlohmann/json.hpp>

namespace marovent {

// Field order is part of the contract of every record that crosses the bridge, so the whole
// backend works with the insertion-ordered variant.
using Json = nlohmann::ordered_json;

}  // namespace marovent
