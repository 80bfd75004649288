/*
 * Works out which alternative of a tagged union a JSON value names, before the header's template
 * reads its fields. An object is searched for the tag member and an array gives its tag as element
 * 0; both then go through the same match against the tag list. The result is an index into that
 * list, so the tags must be passed in the order of the alternatives.
 */
#include "util/tagged_union_reader.hpp"

#include <fmt/format.h>

namespace marovent::tagged_detail {

namespace {

std::string expected_tags(std::span<const std::string_view> tags) {
  if (tags.size() == 1) return fmt::format("`{}`", tags[0]);
  if (tags.size() == 2) return fmt::format("`{}` or `{}`", tags[0], tags[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("`{}`", tags[i]);
  }
  return out;
}

// Which alternative the tag value names.
Result<std::size_t> match_tag(JsonView tag, std::span<const std::string_view> tags) {
  if (!tag.scalar().is_string()) return fail(tag.invalid_type("variant identifier"));
  const auto& text = tag.scalar().get_ref<const std::string&>();
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (tags[i] == text) return i;
  // expected_tags would give a bare "one of " for an empty list, so that case has its own message.
  if (tags.empty())
    return fail(tag.error(fmt::format("unknown variant `{}`, there are no variants", text)));
  return fail(
      tag.error(fmt::format("unknown variant `{}`, expected {}", text, expected_tags(tags))));
}

}  // namespace

Result<FoundTag> read_tag(JsonView value, std::string_view union_name, std::string_view tag_key,
                          std::span<const std::string_view> tags) {
  if (value.is_object()) {
    std::optional<std::size_t> chosen;
    // The scan goes on after a match, because a second tag member is an error. A bad value in the
    // first one is reported before a duplicate is noticed.
    for (std::size_t m = 0; m < value.size(); ++m) {
      if (value.key(m) != tag_key) continue;
      if (chosen) return fail(value.error_at_key(m, fmt::format("duplicate field `{}`", tag_key)));
      auto index = match_tag(value.member(m), tags);
      if (!index) return fail(std::move(index.error()));
      chosen = *index;
    }
    if (!chosen) return fail(value.error_at_end(fmt::format("missing field `{}`", tag_key)));
    return FoundTag{*chosen, 0};
  }
  if (value.is_array()) {
    if (value.size() == 0)
      return fail(value.error_at_end(fmt::format("missing field `{}`", tag_key)));
    auto index = match_tag(value.element(0), tags);
    if (!index) return fail(std::move(index.error()));
    // Element 0 was the tag, so the fields start at 1.
    return FoundTag{*index, 1};
  }
  return fail(value.invalid_type(fmt::format("internally tagged enum {}", union_name)));
}

std::string variant_expected(std::string_view union_name, std::string_view variant_name) {
  return fmt::format("struct variant {}::{}", union_name, variant_name);
}

}  // namespace marovent::tagged_detail
