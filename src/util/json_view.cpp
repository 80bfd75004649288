/*
 * Answers questions about one JSON value from whichever representation the view points at: `json_`
 * when it is set, otherwise `text_`. The view owns neither, so the value must outlive it and every
 * view that element or member hands out into the same tree. The message builders add a position
 * only in the text case.
 */
#include "util/json_view.hpp"

#include <fmt/format.h>

#include "util/json_describe.hpp"

namespace marovent {

namespace {

const Json::object_t::value_type& json_member(const Json& object, std::size_t index) {
  // ordered_json keeps its members in a vector, so this is direct indexing.
  return *(object.get_ref<const Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace

bool JsonView::is_array() const {
  return json_ ? json_->is_array() : text_->is_array();
}

bool JsonView::is_object() const {
  return json_ ? json_->is_object() : text_->is_object();
}

std::size_t JsonView::size() const {
  // Json's own size is 1 for a number or string, so scalars are given 0 here to agree with the
  // text case, whose scalars have no members.
  if (json_) return json_->is_array() || json_->is_object() ? json_->size() : 0;
  return text_->is_array() ? text_->elements.size() : text_->members.size();
}

JsonView JsonView::element(std::size_t index) const {
  if (json_) return JsonView((*json_)[index]);
  return JsonView(text_->elements[index]);
}

std::string_view JsonView::key(std::size_t index) const {
  if (json_) return json_member(*json_, index).first;
  return text_->members[index].key;
}

JsonView JsonView::member(std::size_t index) const {
  if (json_) return JsonView(json_member(*json_, index).second);
  return JsonView(text_->members[index].value);
}

Json JsonView::to_json() const {
  return json_ ? *json_ : marovent::to_json(*text_);
}

std::string JsonView::error(std::string_view message) const {
  if (json_) return std::string(message);
  // A number 250 in columns 5 to 7 is reported at column 7, an array opening at column 5 at column
  // 5.
  bool container = text_->is_array() || text_->is_object();
  return std::string(message) + at_position_text(container ? text_->start : text_->end);
}

std::string JsonView::error_at_end(std::string_view message) const {
  if (json_) return std::string(message);
  return std::string(message) + at_position_text(text_->end);
}

std::string JsonView::error_at_key(std::size_t index, std::string_view message) const {
  if (json_) return std::string(message);
  return std::string(message) + at_position_text(text_->members[index].key_end);
}

std::string JsonView::invalid_type(std::string_view expected) const {
  return error(
      fmt::format("invalid type: {}, expected {}", describe_json_value(scalar()), expected));
}

}  // namespace marovent
