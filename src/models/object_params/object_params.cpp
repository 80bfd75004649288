/*
 * Defines the read functions that the parameter headers only declare. Each passes the JSON to
 * read_json with its own type, which is driven by the key lists that type declares, and hands back
 * a Result with either the filled struct or an error. A new parameter type with such a declaration
 * needs its header included and its read defined here, or its callers fail to link.
 */
#include "models/object_params/constraint_params.hpp"
#include "models/object_params/enum_params.hpp"
#include "models/object_params/extension_params.hpp"
#include "models/object_params/function_params.hpp"
#include "models/object_params/index_params.hpp"
#include "models/object_params/role_params.hpp"
#include "models/object_params/sequence_params.hpp"
#include "models/object_params/sqlite_column.hpp"
#include "models/object_params/table_params.hpp"
#include "models/object_params/trigger_params.hpp"
#include "models/object_params/view_params.hpp"

namespace marovent {

// The readings are instantiated once, here, rather than in every builder that includes them.
Result<SqliteColumn> SqliteColumn::read(const Json& v) {
  return read_json<SqliteColumn>(v);
}
// One Result covers the whole list, so the caller gets either the list or an error, not a verdict
// for each column.
Result<std::vector<SqliteColumn>> SqliteColumn::read_list(const Json& v) {
  return read_json<std::vector<SqliteColumn>>(v);
}
Result<TableParams> TableParams::read(const Json& v) {
  return read_json<TableParams>(v);
}
Result<ViewParams> ViewParams::read(const Json& v) {
  return read_json<ViewParams>(v);
}
// The nested action is read in the same call, through its variants() list instead of a fields()
// list.
Result<IndexParams> IndexParams::read(const Json& v) {
  return read_json<IndexParams>(v);
}
Result<ConstraintParams> ConstraintParams::read(const Json& v) {
  return read_json<ConstraintParams>(v);
}
Result<SequenceParams> SequenceParams::read(const Json& v) {
  return read_json<SequenceParams>(v);
}
Result<FunctionParams> FunctionParams::read(const Json& v) {
  return read_json<FunctionParams>(v);
}
Result<TriggerParams> TriggerParams::read(const Json& v) {
  return read_json<TriggerParams>(v);
}
Result<EnumParams> EnumParams::read(const Json& v) {
  return read_json<EnumParams>(v);
}
Result<ExtensionParams> ExtensionParams::read(const Json& v) {
  return read_json<ExtensionParams>(v);
}
// For an edit this one call also fills the nested previous state, because RoleEdit lists it among
// its fields.
Result<RoleParams> RoleParams::read(const Json& v) {
  return read_json<RoleParams>(v);
}

}  // namespace marovent
