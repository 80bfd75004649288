#include "models/query_result.hpp"

#include <fmt/format.h>

namespace marovent {
namespace {

// An array form holds exactly one value per field: too many is refused with the same
// "struct {Name} with {N} elements" text as too few, not the generic "fewer elements" one.
template <class T>
Result<T> read_rule(const Json& v, std::string_view name, std::size_t fields) {
  if (v.is_array() && v.size() > fields)
    return fail(fmt::format("invalid length {}, expected struct {} with {} elements", v.size(),
                            name, fields));
  return read_json<T>(v);
}

}  // namespace

Result<FilterRule> FilterRule::read(const Json& v) {
  return read_rule<FilterRule>(v, "FilterRule", 4);
}

Result<SortRule> SortRule::read(const Json& v) {
  return read_rule<SortRule>(v, "SortRule", 3);
}

}  // namespace marovent
