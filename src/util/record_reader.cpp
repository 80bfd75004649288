/*
 * Reads typed values out of JSON. The scalar readers check kind and range before converting, and
 * read_fields walks a record, given as an object matched by key or as an array matched by
 * position, passing each field's rule index and value to a callback. The first failure ends the
 * reading, so the callback may already have run for earlier fields.
 */
#include "util/record_reader.hpp"

#include <fmt/format.h>

namespace marovent::record_detail {

Result<std::string> read_string(JsonView v) {
  if (!v.scalar().is_string()) return fail(v.invalid_type("a string"));
  return v.scalar().get<std::string>();
}

Result<bool> read_bool(JsonView v) {
  if (!v.scalar().is_boolean()) return fail(v.invalid_type("a boolean"));
  return v.scalar().get<bool>();
}

Result<double> read_double(JsonView v) {
  // Integers count as numbers as well, so 3 is accepted and read as 3.0.
  if (!v.scalar().is_number()) return fail(v.invalid_type("f64"));
  return v.scalar().get<double>();
}

Result<std::int64_t> read_signed(JsonView v, std::int64_t min, std::int64_t max,
                                 std::string_view name) {
  const Json& s = v.scalar();
  // Must come before the integer test, which is also true for unsigned numbers: there
  // 18446744073709551615 would be converted to a negative int64. Only `max` is compared, so `min`
  // is expected to be at most 0 and `max` not negative.
  if (s.is_number_unsigned()) {
    auto u = s.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(max))
      return fail(v.error(fmt::format("invalid value: integer `{}`, expected {}", u, name)));
    return static_cast<std::int64_t>(u);
  }
  if (s.is_number_integer()) {
    auto i = s.get<std::int64_t>();
    if (i < min || i > max)
      return fail(v.error(fmt::format("invalid value: integer `{}`, expected {}", i, name)));
    return i;
  }
  // Floating-point numbers end up here too, even whole ones such as 3.0.
  return fail(v.invalid_type(name));
}

Result<std::uint64_t> read_unsigned(JsonView v, std::uint64_t max, std::string_view name) {
  const Json& s = v.scalar();
  if (s.is_number_unsigned()) {
    auto u = s.get<std::uint64_t>();
    if (u > max)
      return fail(v.error(fmt::format("invalid value: integer `{}`, expected {}", u, name)));
    return u;
  }
  // A signed kind can still hold a usable value, such as 5 built from an int. The negative test
  // has to precede the cast, which would turn -1 into the largest uint64.
  if (s.is_number_integer()) {
    auto i = s.get<std::int64_t>();
    if (i < 0 || static_cast<std::uint64_t>(i) > max)
      return fail(v.error(fmt::format("invalid value: integer `{}`, expected {}", i, name)));
    return static_cast<std::uint64_t>(i);
  }
  return fail(v.invalid_type(name));
}

namespace {

Result<void> read_object(JsonView value, std::span<const FieldRule> rules,
                         const ReadFieldFn& read_field) {
  std::vector<bool> seen(rules.size(), false);
  for (std::size_t m = 0; m < value.size(); ++m) {
    std::string_view key = value.key(m);
    std::size_t f = 0;
    while (f < rules.size() && rules[f].name != key) ++f;
    if (f == rules.size()) continue;  // unknown keys are ignored
    // Checked before the callback runs, so a repeated field is never read a second time.
    if (seen[f]) return fail(value.error_at_key(m, fmt::format("duplicate field `{}`", key)));
    seen[f] = true;
    if (auto r = read_field(f, value.member(m)); !r) return r;
  }
  for (std::size_t f = 0; f < rules.size(); ++f) {
    // Either flag excuses a missing key, and the callback is then not called for that field.
    // Otherwise the first missing field in rule order is reported, whatever the order in the
    // object.
    if (seen[f] || rules[f].optional_value || rules[f].may_be_absent) continue;
    return fail(value.error_at_end(fmt::format("missing field `{}`", rules[f].name)));
  }
  return {};
}

Result<void> read_array(JsonView value, std::string_view expected, std::span<const FieldRule> rules,
                        const ReadFieldFn& read_field, std::size_t first) {
  // Elements before `first` are not fields. The comparison keeps the unsigned subtraction from
  // wrapping: size 1 with `first` 2 gives 0.
  std::size_t given = value.size() > first ? value.size() - first : 0;
  for (std::size_t f = 0; f < rules.size(); ++f) {
    if (f < given) {
      if (auto r = read_field(f, value.element(first + f)); !r) return r;
    } else if (!rules[f].may_be_absent) {
      return fail(value.error_at_end(fmt::format("invalid length {}, expected {} with {} elements",
                                                 given, expected, rules.size())));
    }
  }
  // Tested after the fields, so a bad value among them is reported ahead of the surplus.
  if (given > rules.size())
    return fail(value.error_at_end(
        fmt::format("invalid length {}, expected fewer elements in array", given)));
  return {};
}

}  // namespace

std::string struct_expected(std::string_view record_name) {
  return fmt::format("struct {}", record_name);
}

Result<void> read_fields(JsonView value, std::string_view expected,
                         std::span<const FieldRule> rules, const ReadFieldFn& read_field,
                         std::size_t first) {
  // `first` and `expected` play no part for an object, whose fields are found by key.
  if (value.is_object()) return read_object(value, rules, read_field);
  if (value.is_array()) return read_array(value, expected, rules, read_field, first);
  return fail(value.invalid_type(expected));
}

}  // namespace marovent::record_detail
