#include "db/grid/changes/json_pairs.hpp"

#include <algorithm>

#include "util/json_text.hpp"

namespace marovent::db {

Result<JsonPairs> parse_json_pairs(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return fail("invalid change JSON: " + parsed.error());
  if (!parsed->is_object()) return fail("change JSON must be an object");
  // Json keeps members in the order written, and the statements' column order must not
  // depend on that.
  Json object = to_json(*parsed);
  JsonPairs pairs;
  pairs.reserve(object.size());
  for (auto& [key, value] : object.items()) pairs.emplace_back(key, std::move(value));
  std::sort(pairs.begin(), pairs.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return pairs;
}

}  // namespace marovent::db
