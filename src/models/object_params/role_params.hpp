#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "models/object_params/shared_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"
#include "util/tagged_union_reader.hpp"

namespace marovent {

// A role as the form found it, so that an edit writes only what changed.
struct RoleState {
  bool login = false;
  bool superuser = false;
  bool createdb = false;
  bool createrole = false;
  bool inherit = true;
  bool replication = false;
  bool bypassrls = false;
  std::int64_t connection_limit = -1;
  std::string valid_until;                 // empty: no expiry
  std::vector<std::string> members;        // roles it is a member of
  std::vector<std::string> admin_members;  // of those, the ones held WITH ADMIN OPTION

  // The attributes, in the order of the attribute list.
  template <class T>
  static auto attribute_fields() {
    using S = RoleState;
    return std::tuple(inherited_field<T>("login", &S::login),
                      inherited_field<T>("superuser", &S::superuser),
                      inherited_field<T>("createdb", &S::createdb),
                      inherited_field<T>("createrole", &S::createrole),
                      inherited_field<T>("inherit", &S::inherit),
                      inherited_field<T>("replication", &S::replication),
                      inherited_field<T>("bypassrls", &S::bypassrls),
                      inherited_field<T>("connection_limit", &S::connection_limit),
                      inherited_field<T>("valid_until", &S::valid_until));
  }
  template <class T>
  static auto membership_fields() {
    return std::tuple(
        inherited_field<T>("members", &RoleState::members),
        inherited_field<T>("admin_members", &RoleState::admin_members).may_be_absent());
  }
};

struct RolePrevious : RoleState {
  static auto fields() {
    return record_from("RolePrevious", std::tuple_cat(attribute_fields<RolePrevious>(),
                                                      membership_fields<RolePrevious>()));
  }
};

// The attributes of a create or an edit; `password` (plain, empty: none) is never written as
// typed, only as the verifier the builder is handed.
struct RoleAttributes : RoleState {
  std::string password;

  template <class T>
  static auto request_fields() {
    return std::tuple_cat(attribute_fields<T>(),
                          std::tuple(inherited_field<T>("password", &RoleAttributes::password)),
                          membership_fields<T>());
  }
};

struct RoleCreate : RoleAttributes {
  static auto fields() { return record_from("Create", request_fields<RoleCreate>()); }
};

struct RoleEdit : RoleAttributes {
  std::optional<RolePrevious> previous;  // absent: every attribute is written as given
  static auto fields() {
    return record_from("Edit", std::tuple_cat(request_fields<RoleEdit>(),
                                              std::tuple(field("previous", &RoleEdit::previous))));
  }
};

struct RoleDrop {
  static auto fields() { return no_fields<RoleDrop>("Drop"); }
};

// Privileges on one object for one grantee.
struct PrivilegeFields {
  std::string object_class;  // table, sequence, routine, schema or database
  std::optional<std::string> object_schema;
  std::string object_name;
  std::vector<std::string> privileges;
  std::string grantee;
  bool grant_option = false;

  template <class T>
  static auto fields_as(std::string_view name) {
    using P = PrivilegeFields;
    return record(name, inherited_field<T>("object_class", &P::object_class),
                  inherited_field<T>("object_schema", &P::object_schema),
                  inherited_field<T>("object_name", &P::object_name),
                  inherited_field<T>("privileges", &P::privileges),
                  inherited_field<T>("grantee", &P::grantee),
                  inherited_field<T>("grant_option", &P::grant_option));
  }
};

struct RoleGrant : PrivilegeFields {
  static auto fields() { return fields_as<RoleGrant>("Grant"); }
};

struct RoleRevoke : PrivilegeFields {
  static auto fields() { return fields_as<RoleRevoke>("Revoke"); }
};

struct RoleAction {
  std::variant<RoleCreate, RoleEdit, RoleDrop, RoleGrant, RoleRevoke> value;
  static auto variants() {
    return tagged_union("RoleAction", "op", &RoleAction::value, alternative<RoleCreate>("create"),
                        alternative<RoleEdit>("edit"), alternative<RoleDrop>("drop"),
                        alternative<RoleGrant>("grant"), alternative<RoleRevoke>("revoke"));
  }
};

struct RoleParams {
  std::string schema;  // read, never used
  std::string name;    // may be empty (grants and revokes)
  RoleAction action;
  static auto fields() {
    return record("RoleParams", field("schema", &RoleParams::schema),
                  field("name", &RoleParams::name), field("action", &RoleParams::action));
  }
  static Result<RoleParams> read(const Json& value);
};

}  // namespace marovent
