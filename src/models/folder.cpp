/*
 * Writes a folder as JSON, with a null parent_id for a top-level one, and checks the name of a
 * folder input.
 */
#include "models/folder.hpp"

#include "models/json_fields.hpp"
#include "util/utf8.hpp"

namespace marovent {

Json to_json(const Folder& f) {
  Json j = Json::object();
  j["id"] = f.id;
  j["name"] = f.name;
  j["parent_id"] = nullable(f.parent_id);
  j["tag_ids"] = f.tag_ids;
  j["created_at"] = f.created_at;
  j["updated_at"] = f.updated_at;
  return j;
}

Result<void> validate(const FolderInput& input) {
  // The limit counts code points rather than bytes, so 100 two-byte letters still pass.
  if (input.name.empty() || code_point_count(input.name) > 100)
    return fail("name is required and must be 100 chars or fewer");
  return {};
}

}  // namespace marovent
