/*
 * Writes a tag as JSON and checks the name in tag input.
 */
#include "models/tag.hpp"

#include "util/utf8.hpp"

namespace marovent {

Json to_json(const Tag& t) {
  Json j = Json::object();
  j["id"] = t.id;
  j["name"] = t.name;
  j["color"] = t.color;
  j["created_at"] = t.created_at;
  return j;
}

Result<void> validate(const TagInput& input) {
  // The limit applies to `code_point_count`, not `size()`: 50 passes, 51 fails.
  if (input.name.empty() || code_point_count(input.name) > 50)
    return fail("name is required and must be 50 chars or fewer");
  return {};
}

}  // namespace marovent
