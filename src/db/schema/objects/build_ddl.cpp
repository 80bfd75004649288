/*
 * Dispatches an object request by its kind: the JSON is read into that kind's parameter record,
 * and the record goes to the builder that writes the statements. A request that cannot be read
 * returns the reader's error and no builder runs. No database connection is involved, so the
 * caller has to run the statements itself.
 */
#include "db/schema/objects/build_ddl.hpp"

#include <fmt/format.h>

#include "db/schema/objects/kinds.hpp"
#include "db/schema/objects/table.hpp"

namespace marovent::db::object_crud {
namespace {

// Reads `params` as `Params` and hands the record to `build`.
template <class Params, class Build>
Result<Statements> read_then(const Json& params, Build&& build) {
  auto record = Params::read(params);
  if (!record) return fail(std::move(record.error()));
  // The record is passed as a modifiable local, which lets `routine` adjust it before building.
  return build(*record);
}

// Functions and procedures share one record type and one builder; only this flag tells them apart.
Result<Statements> routine(const Json& params, bool is_procedure) {
  return read_then<FunctionParams>(params, [&](FunctionParams& record) {
    record.is_procedure = is_procedure;  // the kind decides, whatever the request said
    return routine_ddl(record);
  });
}

}  // namespace

Result<Statements> build_ddl(std::string_view kind, const Json& params,
                             const PasswordEncoder& encode_password) {
  if (kind == "table") return read_then<TableParams>(params, table_statements);
  if (kind == "view") return read_then<ViewParams>(params, view_ddl);
  if (kind == "index") return read_then<IndexParams>(params, index_ddl);
  if (kind == "constraint") return read_then<ConstraintParams>(params, constraint_ddl);
  if (kind == "sequence") return read_then<SequenceParams>(params, sequence_ddl);
  if (kind == "function") return routine(params, false);
  if (kind == "procedure") return routine(params, true);
  if (kind == "trigger") return read_then<TriggerParams>(params, trigger_ddl);
  if (kind == "enum") return read_then<EnumParams>(params, enum_ddl);
  if (kind == "extension") return read_then<ExtensionParams>(params, extension_ddl);
  if (kind == "role")
    return read_then<RoleParams>(
        params, [&](const RoleParams& record) { return role_ddl(record, encode_password); });
  return fail(fmt::format("Unsupported object kind: {}", kind));
}

}  // namespace marovent::db::object_crud
