#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/json.hpp"
#include "util/json_text.hpp"

namespace marovent {

// One JSON value as a reader sees it, whether it arrived over the bridge as Json or was parsed
// from text. Readers are written once against this; only a value from text adds its position
// (" at line {} column {}") to the messages built here.
class JsonView {
 public:
  explicit JsonView(const Json& value) : json_(&value) {}
  explicit JsonView(const TextValue& value) : text_(&value) {}

  bool is_null() const { return scalar().is_null(); }
  bool is_array() const;
  bool is_object() const;
  // The value itself for null, booleans, numbers and strings.
  const Json& scalar() const { return json_ ? *json_ : text_->scalar; }

  // Elements of an array or members of an object, in the order written. A member may appear
  // twice only in a value from text.
  std::size_t size() const;
  JsonView element(std::size_t index) const;
  std::string_view key(std::size_t index) const;
  JsonView member(std::size_t index) const;

  // The bridge's Json when the value came from there, so it can be used without a copy.
  const Json* json() const { return json_; }
  Json to_json() const;

  // Messages about this value, positioned where a reader going through the text notices the
  // problem: a scalar once it has been read (its end), an array or object as soon as it opens.
  std::string error(std::string_view message) const;
  // At the value's last character: what needs the whole array or object (missing fields,
  // lengths).
  std::string error_at_end(std::string_view message) const;
  // At the closing quote of member `index`'s key.
  std::string error_at_key(std::size_t index, std::string_view message) const;

  // "invalid type: {this value}, expected {expected}"
  std::string invalid_type(std::string_view expected) const;

 private:
  const Json* json_ = nullptr;
  const TextValue* text_ = nullptr;
};

}  // namespace marovent
