/*
 * Turns a parsed value into the short phrase that type-mismatch messages use, with scalars showing
 * their value and containers only their kind.
 */
#include "util/json_describe.hpp"

#include <fmt/format.h>

namespace marovent {

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      // dump keeps a whole-valued double recognisable: 5.0 prints as 5.0, not as 5.
      return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::string:
      // dump supplies the quotes and the escapes, so a line break stays visible.
      return fmt::format("string {}", value.dump());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type_text(const Json& actual, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(actual), expected);
}

}  // namespace marovent
