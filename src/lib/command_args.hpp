#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "util/json.hpp"
#include "util/json_describe.hpp"
#include "util/result.hpp"

namespace marovent {

// A declared argument: its camelCase key and, through T, its type.
template <class T>
struct Arg {
  std::string_view key;
};

template <class T>
constexpr Arg<T> arg(std::string_view key) {
  return {key};
}

// Records crossing the bridge read themselves: `static Result<T> read(const Json&)`.
template <class T>
concept ReadableRecord = requires(const Json& v) {
  { T::read(v) } -> std::same_as<Result<T>>;
};

// Converts one present argument value; the error is the reason part of the "invalid args" text.
template <class T>
struct ArgConverter;

template <>
struct ArgConverter<std::string> {
  static Result<std::string> convert(const Json& v) {
    if (!v.is_string()) return fail(invalid_type_text(v, "a string"));
    return v.get<std::string>();
  }
};

template <>
struct ArgConverter<std::int64_t> {
  // Only numbers written without fraction or exponent, inside the signed 64-bit range.
  static Result<std::int64_t> convert(const Json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
      return fail(fmt::format("invalid value: integer `{}`, expected i64", u));
    }
    return fail(invalid_type_text(v, "i64"));
  }
};

template <>
struct ArgConverter<bool> {
  static Result<bool> convert(const Json& v) {
    if (!v.is_boolean()) return fail(invalid_type_text(v, "a boolean"));
    return v.get<bool>();
  }
};

// A list of any argument type: "a sequence", read element by element; the first element that
// fails fails the whole argument.
template <class T>
struct ArgConverter<std::vector<T>> {
  static Result<std::vector<T>> convert(const Json& v) {
    if (!v.is_array()) return fail(invalid_type_text(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) {
      auto element = ArgConverter<T>::convert(item);
      if (!element) return fail(std::move(element.error()));
      out.push_back(std::move(*element));
    }
    return out;
  }
};

// Any JSON value, null included.
template <>
struct ArgConverter<Json> {
  static Result<Json> convert(const Json& v) { return v; }
};

template <ReadableRecord T>
struct ArgConverter<T> {
  static Result<T> convert(const Json& v) { return T::read(v); }
};

template <class T>
struct ArgExtractor {
  static Result<T> extract(const Json* value, std::string_view command, std::string_view key) {
    if (!value) return fail(fmt::format("command {} missing required key {}", command, key));
    // Null is converted like any other value, so each type names what it expected.
    return ArgConverter<T>::convert(*value);
  }
};

// Optional arguments: absent and null both mean "not given".
template <class T>
struct ArgExtractor<std::optional<T>> {
  static Result<std::optional<T>> extract(const Json* value, std::string_view, std::string_view) {
    if (!value || value->is_null()) return std::optional<T>();
    auto converted = ArgConverter<T>::convert(*value);
    if (!converted) return fail(std::move(converted.error()));
    return std::optional<T>(std::move(*converted));
  }
};

// Extracts one argument, wrapping a failure in the full "invalid args" text.
template <class T>
Result<T> extract_arg(const Json& args, std::string_view command, std::string_view key) {
  const Json* value = nullptr;
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end()) value = &*it;
  } else if (!args.is_null()) {
    return fail(
        fmt::format("invalid args `{}` for command `{}`: command {} expected a value for "
                    "key {} but the IPC call used a bytes payload",
                    key, command, command, key));
  }
  auto r = ArgExtractor<T>::extract(value, command, key);
  if (!r)
    return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command, r.error()));
  return r;
}

}  // namespace marovent
