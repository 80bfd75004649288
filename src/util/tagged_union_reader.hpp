#pragma once

// clang-format off
// Reads a tagged union: a JSON object whose member `tag_key` names the alternative and whose
// other members are that alternative's fields, or an array whose first element is the tag and
// whose other elements are the fields in declaration order. Each alternative is a record with
// fields() (record_reader.hpp); its record name is the variant's name in messages.
//
//   struct DdlChange { std::string id, sql;
//     static auto fields() { return record("Ddl", field("id", &DdlChange::id),
//                                                 field("sql", &DdlChange::sql)); } };
//   struct DropChange { std::string id;
//     static auto fields() { return record("Drop", field("id", &DropChange::id)); } };
//
//   struct Change {
//     std::variant<DdlChange, DropChange> value;
//     static auto variants() {
//       return tagged_union("Change", "type", &Change::value,
//                           alternative<DdlChange>("ddl"), alternative<DropChange>("drop"));
//     }
//     static Result<Change> read(const Json& v) { return read_json<Change>(v); }
//   };
//
// Messages, besides those of the alternative's record:
// - neither object nor array: "invalid type: {}, expected internally tagged enum Change";
// - no tag (or an empty array): "missing field `type`"; the tag twice: "duplicate field `type`";
// - a tag that is not a string: "invalid type: {}, expected variant identifier";
// - an unknown tag: "unknown variant `{}`, expected `ddl` or `drop`" (one tag alone, two
//   joined by "or", more as "one of `a`, `b`, `c`", in declaration order);
// - a short array: "invalid length {}, expected struct variant Change::Ddl with 2 elements".
// clang-format on

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "util/record_reader.hpp"

namespace marovent {

template <class Alt>
struct Alternative {
  std::string_view tag;
};

template <class Alt>
constexpr Alternative<Alt> alternative(std::string_view tag) {
  return {tag};
}

template <class T, class V, class... Alt>
struct TaggedUnionFields {
  std::string_view name;     // as in "internally tagged enum {name}"
  std::string_view tag_key;  // the member that holds the tag, e.g. "type" or "op"
  V T::*member;              // the std::variant that receives the alternative
  std::tuple<Alternative<Alt>...> alternatives;
};

template <class T, class V, class... Alt>
constexpr TaggedUnionFields<T, V, Alt...> tagged_union(std::string_view name,
                                                       std::string_view tag_key, V T::*member,
                                                       Alternative<Alt>... alternatives) {
  return {name, tag_key, member, std::tuple<Alternative<Alt>...>(alternatives...)};
}

namespace tagged_detail {

struct FoundTag {
  std::size_t alternative;
  std::size_t first_field_element;  // in the array form, where the fields start
};

Result<FoundTag> read_tag(JsonView value, std::string_view union_name, std::string_view tag_key,
                          std::span<const std::string_view> tags);

std::string variant_expected(std::string_view union_name, std::string_view variant_name);

}  // namespace tagged_detail

template <class T, class V, class... Alt>
Result<T> read_tagged(JsonView value, const TaggedUnionFields<T, V, Alt...>& u) {
  auto tags = std::apply(
      [](const auto&... a) { return std::array<std::string_view, sizeof...(Alt)>{a.tag...}; },
      u.alternatives);
  auto found = tagged_detail::read_tag(value, u.name, u.tag_key, tags);
  if (!found) return fail(std::move(found.error()));

  Result<T> out = fail(std::string());
  auto read_one = [&]<std::size_t I>() {
    using A = std::tuple_element_t<I, std::tuple<Alt...>>;
    const auto fields = A::fields();
    auto r = read_record_as(value, fields, tagged_detail::variant_expected(u.name, fields.name),
                            found->first_field_element);
    if (!r) {
      out = fail(std::move(r.error()));
      return;
    }
    T t{};
    t.*u.member = std::move(*r);
    out = std::move(t);
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((I == found->alternative ? read_one.template operator()<I>() : void()), ...);
  }
  (std::index_sequence_for<Alt...>{});
  return out;
}

template <TaggedRecord T>
struct JsonReader<T> {
  static Result<T> read(JsonView v) { return read_tagged(v, T::variants()); }
};

}  // namespace marovent
