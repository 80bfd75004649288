#pragma once

#include <optional>
#include <vector>

#include "util/json.hpp"

namespace marovent {

// An optional field of a record as JSON: its value, or null when absent.
template <class T>
Json nullable(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

}  // namespace marovent

namespace marovent {

// A list of records as a JSON array, each by its own to_json.
template <class T>
Json to_json_array(const std::vector<T>& records) {
  Json array = Json::array();
  for (const auto& r : records) array.push_back(to_json(r));
  return array;
}

}  // namespace marovent
