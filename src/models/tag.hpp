#pragma once

#include <string>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {

// A named, coloured label; names are unique, compared byte for byte.
struct Tag {
  std::string id;
  std::string name;
  std::string color;  // stored as sent
  std::string created_at;
};

Json to_json(const Tag& tag);

struct TagInput {
  std::string name;
  std::string color;

  static auto fields() {
    return record("TagInput", field("name", &TagInput::name), field("color", &TagInput::color));
  }
  static Result<TagInput> read(const Json& value) { return read_json<TagInput>(value); }
};

// The name rule of create_tag and update_tag.
Result<void> validate(const TagInput& input);

}  // namespace marovent
