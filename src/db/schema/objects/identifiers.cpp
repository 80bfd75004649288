/*
 * Screens object names for emptiness, forbidden tokens and excess length before they are used.
 * validate_object_name looks at the content first and then hands over to validate_name_length, so
 * a name with both problems is reported for its content.
 */
#include "db/schema/objects/identifiers.hpp"

#include <array>

#include <fmt/format.h>

#include "util/utf8.hpp"

namespace marovent::db {
namespace {

// The two limits count different units: 40 two-byte letters make 80 bytes, which is refused for
// PostgreSQL, but only 40 characters, which MySQL accepts.
constexpr std::size_t kPgMaxNameBytes = 63;
constexpr std::size_t kMySqlMaxNameCharacters = 64;

}  // namespace

Result<void> validate_object_name(std::string_view name, sql::Dialect engine) {
  if (trim_white_space(name).empty()) return fail(kNameEmpty);
  static constexpr std::array<std::string_view, 6> kForbidden = {";", "--", "/*", "'", "\"", "\\"};
  for (std::string_view token : kForbidden)
    if (name.find(token) != std::string_view::npos)
      return fail(fmt::format("Name contains forbidden character(s): {}", token));
  return validate_name_length(name, engine);
}

Result<void> validate_name_length(std::string_view name, sql::Dialect engine) {
  switch (engine) {
    case sql::Dialect::Postgres:
      if (name.size() > kPgMaxNameBytes)
        return fail(fmt::format("Name must not be longer than {} bytes", kPgMaxNameBytes));
      break;
    case sql::Dialect::MySql:
      if (code_point_count(name) > kMySqlMaxNameCharacters)
        return fail(
            fmt::format("Name must not be longer than {} characters", kMySqlMaxNameCharacters));
      break;
    case sql::Dialect::Sqlite:
      break;
  }
  return {};
}

}  // namespace marovent::db
