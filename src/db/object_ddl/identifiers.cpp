/*
 * Searches a name for each forbidden token in turn, so the array's order, not the position in the
 * name, picks the one reported: "a--b;" names ";".
 */
#include "db/object_ddl/identifiers.hpp"

#include <array>

#include <fmt/format.h>

#include "util/utf8.hpp"

namespace marovent::db {

Result<void> validate_object_name(std::string_view name) {
  if (trim_white_space(name).empty()) return fail(kNameEmpty);
  static constexpr std::array<std::string_view, 6> kForbidden = {";", "--", "/*", "'", "\"", "\\"};
  for (std::string_view token : kForbidden)
    if (name.find(token) != std::string_view::npos)
      return fail(fmt::format("Name contains forbidden character(s): {}", token));
  return {};
}

}  // namespace marovent::db
