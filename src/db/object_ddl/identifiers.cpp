#include "db/object_ddl/identifiers.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "util/utf8.hpp"

namespace marovent::db {

Result<void> validate_object_name(std::string_view name) {
  auto code_points = decode_code_points(name);
  if (std::ranges::all_of(code_points, [](char32_t c) { return u_isUWhiteSpace(c); }))
    return fail("Name must not be empty");
  constexpr std::array<std::string_view, 6> kForbidden{";", "--", "/*", "'", "\"", "\\"};
  for (auto token : kForbidden)
    if (name.find(token) != std::string_view::npos)
      return fail(fmt::format("Name contains forbidden character(s): {}", token));
  return {};
}

}  // namespace marovent::db
