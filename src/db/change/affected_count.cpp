/*
 * Supplies error texts for a row change that did not affect exactly one row and for a parameter
 * list of the wrong length.
 */
#include <fmt/format.h>

#include "db/change/apply_change.hpp"

namespace marovent::db {

std::optional<std::string> affected_count_error(std::uint64_t count) {
  if (count == 0) return kRowGone;
  if (count > 1) return kAmbiguousRow;
  return std::nullopt;
}

std::string wrong_parameter_count(std::size_t given, std::size_t needed) {
  return fmt::format("wrong number of parameters: {} given, {} needed", given, needed);
}

}  // namespace marovent::db
