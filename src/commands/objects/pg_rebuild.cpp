/*
 * Produces the script that rebuilds a PostgreSQL table with its columns in another order. The
 * requested columns are checked against the live ones, then the obstacles are gathered, and only
 * when there are none are the table's facts read and the script written. The first step that fails
 * ends the work with its error. The obstacle check can also be called alone.
 */
#include "commands/objects/pg_rebuild.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/schema/inspection/pg_columns_query.hpp"
#include "db/schema/inspection/pg_rebuild_facts.hpp"
#include "db/schema/objects/rebuild_script.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/query.hpp"
#include "models/object_params/table_params.hpp"
#include "util/utf8.hpp"

namespace marovent::commands {
namespace {

constexpr const char* kReorderOnly =
    "Reorder must preserve column names and types; undo attribute changes or stage a diff";

using NameAndType = std::pair<std::string, std::string>;

// The live columns' names and type names, as the column listing gives them.
Result<std::vector<NameAndType>> live_names_and_types(PGconn* conn, const std::string& schema,
                                                      const std::string& table) {
  auto result = db::pg_exec(conn, db::pg_columns_query(), {schema, table});
  // The error leaves here as it came; the caller cleans it.
  if (!result) return fail(std::move(result.error()));
  std::vector<NameAndType> out;
  for (int row = 0; row < result->rows(); ++row) {
    auto name = result->text(row, 0);
    if (!name) return fail(std::move(name.error()));
    auto type = result->text(row, 1);
    if (!type) return fail(std::move(type.error()));
    // A null reads as empty text. The type is trimmed here and in the requested list alike, so
    // outer white space does not count as a change.
    out.emplace_back(name->value_or(""), std::string(trim_white_space(type->value_or(""))));
  }
  return out;
}

}  // namespace

Result<std::string> pg_rebuild_script(PGconn* conn, const std::string& schema,
                                      const std::string& table, const Json& new_columns) {
  auto columns = read_json<std::vector<TableColumn>>(new_columns);
  if (!columns) return fail(std::move(columns.error()));
  auto live = live_names_and_types(conn, schema, table);
  if (!live) return fail(db::sanitize_error(live.error()));
  std::vector<NameAndType> wanted;
  for (const auto& column : *columns)
    wanted.emplace_back(column.name, std::string(trim_white_space(column.type)));
  // Sorting both lists takes the order out of the comparison: live (id, integer), (name, text)
  // equals a request for (name, text), (id, integer), while a renamed, retyped, added, missing or
  // repeated column differs. The wanted order survives in `columns`, which is left unsorted for
  // the script.
  std::ranges::sort(*live);
  std::ranges::sort(wanted);
  if (*live != wanted) return fail(kReorderOnly);

  auto reasons = pg_rebuild_obstacles(conn, schema, table);
  if (!reasons) return fail(std::move(reasons.error()));
  // The reasons are reported together, so two of them read as "first; second".
  if (!reasons->empty()) return fail(fmt::format("{}", fmt::join(*reasons, "; ")));
  auto facts = db::pg_rebuild_facts(conn, schema, table);
  if (!facts) return fail(db::sanitize_error(facts.error()));
  return db::object_crud::rebuild_script(*facts, *columns);
}

Result<std::vector<std::string>> pg_rebuild_obstacles(PGconn* conn, const std::string& schema,
                                                      const std::string& table) {
  auto reasons = db::pg_rebuild_obstacles(conn, schema, table);
  if (!reasons) return fail(db::sanitize_error(reasons.error()));
  return reasons;
}

}  // namespace marovent::commands
