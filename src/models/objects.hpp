#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace marovent {

// Replies of the object inspection commands; fields in the order they cross the bridge.

// One catalog entry that depends on an object, or one relation of a schema.
struct DependencyInfo {
  std::string deptype;  // "n" or "a"
  std::string class_;   // "pg_class", "pg_proc", ..., or "pg_class: {relkind}" for a schema
  std::string name;     // "" for catalogs without a name of their own
};

struct ObjectSearchHit {
  std::string name;
  std::string schema;
  std::string object_type;  // "TABLE", "VIEW", ..., "CONSTRAINT"
};

// One role this role is a member of; all three as plain role names.
struct RoleMembership {
  std::string role;
  std::string member;
  std::string grantor;
  bool admin_option = false;
};

// A role's attributes, never its password.
struct RoleInfo {
  std::string name;
  bool superuser = false;
  bool inherit = false;
  bool create_db = false;
  bool create_role = false;
  bool can_login = false;
  bool replication = false;
  bool bypass_rls = false;
  std::int64_t connection_limit = -1;
  std::optional<std::string> valid_until;
  std::vector<RoleMembership> memberships;
};

// What one role holds on one object.
struct PrivilegeEntry {
  std::string object_class;           // "table", "sequence", "routine", "schema", "database"
  std::optional<std::string> schema;  // none for schemas and databases
  std::string name;
  std::vector<std::string> privileges;
  bool grantable = false;  // at least one of them with grant option
};

struct TablespaceInfo {
  std::string name;
};

struct MaintenanceResult {
  std::int64_t duration_ms = 0;
  std::string message;
};

Json to_json(const DependencyInfo& r);
Json to_json(const ObjectSearchHit& r);
Json to_json(const RoleMembership& r);
Json to_json(const RoleInfo& r);
Json to_json(const PrivilegeEntry& r);
Json to_json(const TablespaceInfo& r);
Json to_json(const MaintenanceResult& r);

}  // namespace marovent
