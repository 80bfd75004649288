/*
 * Produces two pieces of a foreign key definition as text: the checked, qualified target table and
 * the optional delete and update actions.
 */
#include "db/schema/objects/foreign_key.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "db/schema/objects/checks.hpp"

namespace marovent::db::object_crud {
namespace {

Result<std::string> action_clause(std::string_view keyword,
                                  const std::optional<std::string>& action) {
  static constexpr std::array<std::string_view, 5> kActions = {"NO ACTION", "RESTRICT", "CASCADE",
                                                               "SET NULL", "SET DEFAULT"};
  if (!action) return std::string();
  // The action goes into the statement unquoted, so only an exact match passes: "CASCADE" does,
  // "cascade" does not.
  if (std::ranges::find(kActions, *action) == kActions.end())
    return fail(fmt::format("Invalid referential action: {}", *action));
  return fmt::format(" {} {}", keyword, *action);
}

}  // namespace

Result<std::string> referential_actions(const ForeignKeyFields& key) {
  auto on_delete = action_clause("ON DELETE", key.on_delete);
  if (!on_delete) return on_delete;
  auto on_update = action_clause("ON UPDATE", key.on_update);
  if (!on_update) return on_update;
  // An action not given adds nothing: on_delete = "CASCADE" alone yields " ON DELETE CASCADE", and
  // with neither the result is an empty string, not an error.
  return *on_delete + *on_update;
}

Result<std::string> referenced_table(const ForeignKeyFields& key) {
  return qual(key.ref_schema, key.ref_table);
}

}  // namespace marovent::db::object_crud
