#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {

// A folder of the catalog's tree; top-level when it has no parent.
struct Folder {
  std::string id;
  std::string name;
  std::optional<std::string> parent_id;
  std::vector<std::string> tag_ids;
  std::string created_at;
  std::string updated_at;
};

Json to_json(const Folder& folder);

struct FolderInput {
  std::string name;
  std::optional<std::string> parent_id;
  std::optional<std::vector<std::string>> tag_ids;  // absent or null: no list given

  static auto fields() {
    return record("FolderInput", field("name", &FolderInput::name),
                  field("parent_id", &FolderInput::parent_id),
                  field("tag_ids", &FolderInput::tag_ids));
  }
  static Result<FolderInput> read(const Json& value) { return read_json<FolderInput>(value); }
};

// The name rule of create_folder and update_folder.
Result<void> validate(const FolderInput& input);

}  // namespace marovent
