#pragma once

#include "db/schema/objects/build_ddl.hpp"
#include "models/object_params/constraint_params.hpp"
#include "models/object_params/enum_params.hpp"
#include "models/object_params/extension_params.hpp"
#include "models/object_params/function_params.hpp"
#include "models/object_params/index_params.hpp"
#include "models/object_params/role_params.hpp"
#include "models/object_params/sequence_params.hpp"
#include "models/object_params/trigger_params.hpp"
#include "models/object_params/view_params.hpp"

namespace marovent::db::object_crud {

// The builders of the kinds besides tables (table.hpp), one file each. Every one answers the
// statements of one request in running order, or the first check that failed.

Result<Statements> view_ddl(const ViewParams& params);
Result<Statements> index_ddl(const IndexParams& params);
Result<Statements> constraint_ddl(const ConstraintParams& params);
Result<Statements> sequence_ddl(const SequenceParams& params);

// `is_procedure` picks PROCEDURE or FUNCTION; the caller sets it from the kind.
Result<Statements> routine_ddl(const FunctionParams& params);
// One argument of a routine's list: mode word, quoted name, type as written.
Result<std::string> arg_sql(const FunctionArg& arg);
// `body` between dollar quotes that it cannot close early: "$$" where that works, else the first
// of $body$, $body1$, $body2$, ... that does.
std::string dollar_quote(std::string_view body);

Result<Statements> trigger_ddl(const TriggerParams& params);

Result<Statements> enum_ddl(const EnumParams& params);
// A label as a string literal, trimmed; a blank label is refused.
Result<std::string> validate_enum_label(std::string_view label);

Result<Statements> extension_ddl(const ExtensionParams& params);

// Create, edit and drop of a role; grants and revokes go to grant_ddl. A password is written as
// the verifier `encode_password` makes of it, never as typed.
Result<Statements> role_ddl(const RoleParams& params, const PasswordEncoder& encode_password);
// The attribute list of CREATE ROLE, or of an edit that has no previous state to compare with.
Result<std::string> role_options(const RoleAttributes& attributes, const std::string& role,
                                 const PasswordEncoder& encode_password);

Result<Statements> grant_ddl(const PrivilegeFields& privileges, bool grant);
// The object a privilege is on: quoted name, schema-qualified for classes inside a schema.
Result<std::string> grant_object_ref(std::string_view object_class,
                                     const std::optional<std::string>& object_schema,
                                     std::string_view object_name);

}  // namespace marovent::db::object_crud
