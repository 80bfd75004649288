#pragma once

// clang-format off
// Reads records and plain values from JSON, with the same messages whether the JSON arrived
// over the bridge (Json) or is the text of a file (then each message ends with
// " at line {} column {}").
//
// A record lists its fields once, in declaration order, and gets both readings from that:
//
//   struct ExampleInput {
//     std::string name;                  // required
//     std::optional<std::int64_t> port;  // absent or null: not given
//     std::vector<std::string> tag_ids;  // required, "a sequence" of "a string"
//     bool use_keychain = true;          // absent, or left off the end of the array form: true
//
//     static auto fields() {
//       return record("ExampleInput",
//                     field("name", &ExampleInput::name),
//                     field("port", &ExampleInput::port),
//                     field("tag_ids", &ExampleInput::tag_ids),
//                     field("use_keychain", &ExampleInput::use_keychain).may_be_absent());
//     }
//     static Result<ExampleInput> read(const Json& v) { return read_json<ExampleInput>(v); }
//   };
//
//   ExampleInput::read(args["input"])                 // "missing field `name`"
//   read_json_text<std::vector<ExampleInput>>(text)   // "missing field `name` at line 3 column 1"
//
// The rules, for every record:
// - From an object: keys are matched exactly and unknown keys are ignored. A known key given
//   twice fails with "duplicate field `{}`" (only text can carry that: Json keeps the last); a
//   missing one with "missing field `{}`", unless its member is a std::optional (then nullopt)
//   or the field may_be_absent (then the member keeps its value in `T{}`). Values are read in
//   the order written, so the first bad one is reported.
// - From an array: the values in declaration order. Too few fail with "invalid length {n},
//   expected struct {Name} with {N} elements", except that trailing fields that may_be_absent
//   may be left off; too many fail with "invalid length {n}, expected fewer elements in array".
// - Anything else: "invalid type: {value}, expected struct {Name}".
// - A std::optional member accepts null; every other member refuses it as a wrong type.
// - Text is parsed whole before it is read, so a syntax error anywhere is the one reported.
// - Positions: a scalar's last character, an array or object's opening bracket for a wrong
//   type, the closing bracket for a missing field or a wrong length, the key's closing quote
//   for a duplicate.
//
// Member types: std::string ("a string"), bool ("a boolean"), integers ("i64", "u32", …: only
// numbers without fraction or exponent, in range, else "invalid value: integer `{}`, expected
// {}"), double ("f64"), Json (any value), std::optional<X>, std::vector<X> ("a sequence"),
// std::map<std::string, X> ("a map"; of a key given twice the last counts), records with
// fields(), tagged unions with variants() (tagged_union_reader.hpp), and any type with its own
// `static Result<X> read(const Json&)`; from text, the latter's message gets the value's end.
// clang-format on

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "util/json.hpp"
#include "util/json_text.hpp"
#include "util/json_view.hpp"
#include "util/result.hpp"

namespace marovent {

// ---- fields and records -------------------------------------------------------------------

template <class T, class M>
struct Field {
  std::string_view name;
  M T::*member;
  bool absent_keeps_default = false;

  // The key may be absent from the object form, or the value left off the end of the array
  // form; the member then keeps its value in `T{}`. Null is still refused unless M is optional.
  constexpr Field may_be_absent() const { return {name, member, true}; }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
  return {name, member};
}

template <class T, class... M>
struct RecordFields {
  std::string_view name;  // as in "struct {name}"
  std::tuple<Field<T, M>...> fields;
};

template <class T, class... M>
constexpr RecordFields<T, M...> record(std::string_view name, Field<T, M>... fields) {
  return {name, std::tuple<Field<T, M>...>(fields...)};
}

// A record that lists its fields with record(...).
template <class T>
concept DescribedRecord = requires {
  T::fields();
};

// A tagged union that lists its alternatives with tagged_union(...) (tagged_union_reader.hpp).
template <class T>
concept TaggedRecord = requires {
  T::variants();
};

// A type that reads itself from Json in its own way.
template <class T>
concept JsonReadable = requires(const Json& v) {
  { T::read(v) } -> std::same_as<Result<T>>;
};

// ---- readers of each type ------------------------------------------------------------------

// JsonReader<T>::read(JsonView) -> Result<T>, for every type listed above.
template <class T>
struct JsonReader;

template <class T>
Result<T> read_json(const Json& value) {
  return JsonReader<T>::read(JsonView(value));
}

template <class T>
Result<T> read_json_text(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return fail(std::move(parsed.error()));
  return JsonReader<T>::read(JsonView(*parsed));
}

namespace record_detail {

Result<std::string> read_string(JsonView v);
Result<bool> read_bool(JsonView v);
Result<double> read_double(JsonView v);
Result<std::int64_t> read_signed(JsonView v, std::int64_t min, std::int64_t max,
                                 std::string_view name);
Result<std::uint64_t> read_unsigned(JsonView v, std::uint64_t max, std::string_view name);

struct FieldRule {
  std::string_view name;
  bool optional_value;  // a std::optional member: an absent key means nullopt
  bool may_be_absent;
};

using ReadFieldFn = std::function<Result<void>(std::size_t field_index, JsonView value)>;

// The object/array rules above, calling read_field for every value present. `expected` names
// the record in messages ("struct Name"); the array form's values start at element `first`.
Result<void> read_fields(JsonView value, std::string_view expected,
                         std::span<const FieldRule> rules, const ReadFieldFn& read_field,
                         std::size_t first = 0);

std::string struct_expected(std::string_view record_name);

template <class M>
struct IsOptional : std::false_type {};
template <class X>
struct IsOptional<std::optional<X>> : std::true_type {};

template <class T, class M>
FieldRule rule_of(const Field<T, M>& f) {
  return {f.name, IsOptional<M>::value, f.absent_keeps_default};
}

template <class T, class M>
Result<void> store_field(const Field<T, M>& f, T& out, JsonView value) {
  auto r = JsonReader<M>::read(value);
  if (!r) return fail(std::move(r.error()));
  out.*f.member = std::move(*r);
  return {};
}

template <class N>
constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<N>) {
    switch (sizeof(N)) {
      case 1:
        return "i8";
      case 2:
        return "i16";
      case 4:
        return "i32";
      default:
        return "i64";
    }
  } else {
    switch (sizeof(N)) {
      case 1:
        return "u8";
      case 2:
        return "u16";
      case 4:
        return "u32";
      default:
        return "u64";
    }
  }
}

}  // namespace record_detail

// Reads `value` as the record that `record` describes; `expected` and `first` as for
// record_detail::read_fields.
template <class T, class... M>
Result<T> read_record_as(JsonView value, const RecordFields<T, M...>& record,
                         std::string_view expected, std::size_t first = 0) {
  auto rules = std::apply(
      [](const auto&... f) {
        return std::array<record_detail::FieldRule, sizeof...(M)>{record_detail::rule_of(f)...};
      },
      record.fields);
  T out{};
  auto read_field = [&](std::size_t index, JsonView v) -> Result<void> {
    Result<void> result;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((I == index ? (void)(result = record_detail::store_field(std::get<I>(record.fields), out, v))
                   : void()),
       ...);
    }
    (std::index_sequence_for<M...>{});
    return result;
  };
  if (auto r = record_detail::read_fields(value, expected, rules, read_field, first); !r)
    return fail(std::move(r.error()));
  return out;
}

template <class T, class... M>
Result<T> read_record(JsonView value, const RecordFields<T, M...>& record) {
  return read_record_as(value, record, record_detail::struct_expected(record.name));
}

template <>
struct JsonReader<std::string> {
  static Result<std::string> read(JsonView v) { return record_detail::read_string(v); }
};

template <>
struct JsonReader<bool> {
  static Result<bool> read(JsonView v) { return record_detail::read_bool(v); }
};

template <>
struct JsonReader<double> {
  static Result<double> read(JsonView v) { return record_detail::read_double(v); }
};

template <class N>
concept JsonInteger = std::integral<N> && !std::same_as<N, bool>;

template <JsonInteger N>
struct JsonReader<N> {
  static Result<N> read(JsonView v) {
    constexpr auto name = record_detail::integer_name<N>();
    if constexpr (std::is_signed_v<N>) {
      auto r = record_detail::read_signed(v, std::numeric_limits<N>::min(),
                                          std::numeric_limits<N>::max(), name);
      if (!r) return fail(std::move(r.error()));
      return static_cast<N>(*r);
    } else {
      auto r = record_detail::read_unsigned(v, std::numeric_limits<N>::max(), name);
      if (!r) return fail(std::move(r.error()));
      return static_cast<N>(*r);
    }
  }
};

template <>
struct JsonReader<Json> {
  static Result<Json> read(JsonView v) { return v.json() ? *v.json() : v.to_json(); }
};

template <class X>
struct JsonReader<std::optional<X>> {
  static Result<std::optional<X>> read(JsonView v) {
    if (v.is_null()) return std::optional<X>();
    auto r = JsonReader<X>::read(v);
    if (!r) return fail(std::move(r.error()));
    return std::optional<X>(std::move(*r));
  }
};

template <class X>
struct JsonReader<std::vector<X>> {
  static Result<std::vector<X>> read(JsonView v) {
    if (!v.is_array()) return fail(v.invalid_type("a sequence"));
    std::vector<X> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto r = JsonReader<X>::read(v.element(i));
      if (!r) return fail(std::move(r.error()));
      out.push_back(std::move(*r));
    }
    return out;
  }
};

template <class X>
struct JsonReader<std::map<std::string, X>> {
  static Result<std::map<std::string, X>> read(JsonView v) {
    if (!v.is_object()) return fail(v.invalid_type("a map"));
    std::map<std::string, X> out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto r = JsonReader<X>::read(v.member(i));
      if (!r) return fail(std::move(r.error()));
      out.insert_or_assign(std::string(v.key(i)), std::move(*r));
    }
    return out;
  }
};

template <DescribedRecord T>
struct JsonReader<T> {
  static Result<T> read(JsonView v) { return read_record(v, T::fields()); }
};

// A type with its own reading sees the value as Json; from text, its message gets the
// value's position.
template <class T>
concept SelfReading = JsonReadable<T> && !DescribedRecord<T> && !TaggedRecord<T>;

template <SelfReading T>
struct JsonReader<T> {
  static Result<T> read(JsonView v) {
    if (v.json()) return T::read(*v.json());
    auto r = T::read(v.to_json());
    if (!r) return fail(v.error_at_end(r.error()));
    return r;
  }
};

}  // namespace marovent
