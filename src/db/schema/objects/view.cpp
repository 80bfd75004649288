/*
 * Writes the statements for one view request, plain or materialized. view_ddl qualifies the name
 * first, then the materialized flag selects the wording in each branch; only replacing a
 * materialized view takes two statements, which must run in order.
 */
#include <fmt/format.h>

#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/kinds.hpp"

namespace marovent::db::object_crud {

Result<Statements> view_ddl(const ViewParams& params) {
  auto name = qual(params.schema, params.name);
  if (!name) return fail(std::move(name.error()));
  const bool materialized = params.materialized;
  // The definition is the user's query, placed after AS as written.
  auto create = [&](const std::string& definition) {
    return fmt::format("{} {} AS\n{}",
                       materialized ? "CREATE MATERIALIZED VIEW" : "CREATE OR REPLACE VIEW", *name,
                       definition);
  };
  return std::visit(
      [&](const auto& action) -> Result<Statements> {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, ViewCreate>) {
          // For a plain view this also overwrites an existing view of that name, while a
          // materialized one fails if the name is taken.
          return Statements{create(action.definition)};
        } else if constexpr (std::is_same_v<A, ViewReplace>) {
          // A materialized view has no OR REPLACE: it is dropped and made again.
          if (materialized)
            return Statements{"DROP MATERIALIZED VIEW " + *name, create(action.definition)};
          return Statements{create(action.definition)};
        } else if constexpr (std::is_same_v<A, ViewRefresh>) {
          // A plain view stores no rows, so there is nothing to refresh.
          if (!materialized) return fail("Cannot REFRESH a non-materialized view");
          return Statements{"REFRESH MATERIALIZED VIEW " + *name};
        } else {
          return Statements{(materialized ? "DROP MATERIALIZED VIEW " : "DROP VIEW ") + *name};
        }
      },
      params.action.value);
}

}  // namespace marovent::db::object_crud
