/*
 * Parses the JSON members of an update or delete and hands the pairs to the engine's builder,
 * whose result or refusal is returned unchanged.
 */
#include "db/grid/changes/row_change.hpp"

namespace marovent::db {

Result<StatementWithValues> update_statement(const UpdateChange& change, UpdateBuilder build) {
  auto key = parse_json_pairs(change.primary_key);
  if (!key) return fail(std::move(key.error()));
  auto values = parse_json_pairs(change.new_data);
  if (!values) return fail(std::move(values.error()));
  // The parsed pairs are locals, so the statement returned must own its values.
  return build(change.schema, change.table, *key, *values);
}

Result<StatementWithValues> delete_statement(const DeleteChange& change, DeleteBuilder build) {
  auto key = parse_json_pairs(change.primary_key);
  if (!key) return fail(std::move(key.error()));
  return build(change.schema, change.table, *key);
}

}  // namespace marovent::db
