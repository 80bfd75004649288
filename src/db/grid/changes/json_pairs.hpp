#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db {

// (column, value) pairs of a change, in ascending byte order of the column names.
using JsonPairs = std::vector<std::pair<std::string, Json>>;

// The members of the JSON object in `text`: "invalid change JSON: {}" when it does not parse,
// "change JSON must be an object" when it is anything but an object.
Result<JsonPairs> parse_json_pairs(std::string_view text);

}  // namespace marovent::db
