/*
 * Turns the replies of the object inspection commands into JSON objects, one to_json overload per
 * struct. An unset optional goes out as null, so its key stays in the object, and a role's
 * memberships are converted through their own overload.
 */
#include "models/objects.hpp"

#include "models/json_fields.hpp"

namespace marovent {

Json to_json(const DependencyInfo& r) {
  // The member is class_ because class is a C++ keyword; the JSON key drops the underscore.
  return Json{{"deptype", r.deptype}, {"class", r.class_}, {"name", r.name}};
}

Json to_json(const ObjectSearchHit& r) {
  return Json{{"name", r.name}, {"schema", r.schema}, {"object_type", r.object_type}};
}

Json to_json(const RoleMembership& r) {
  return Json{{"role", r.role},
              {"member", r.member},
              {"grantor", r.grantor},
              {"admin_option", r.admin_option}};
}

Json to_json(const RoleInfo& r) {
  // A connection_limit of -1, PostgreSQL's value for no limit, is sent as that number and not as
  // null.
  return Json{{"name", r.name},
              {"superuser", r.superuser},
              {"inherit", r.inherit},
              {"create_db", r.create_db},
              {"create_role", r.create_role},
              {"can_login", r.can_login},
              {"replication", r.replication},
              {"bypass_rls", r.bypass_rls},
              {"connection_limit", r.connection_limit},
              {"valid_until", nullable(r.valid_until)},
              {"memberships", to_json_array(r.memberships)}};
}

Json to_json(const PrivilegeEntry& r) {
  return Json{{"object_class", r.object_class},
              {"schema", nullable(r.schema)},
              {"name", r.name},
              {"privileges", r.privileges},
              {"grantable", r.grantable}};
}

Json to_json(const TablespaceInfo& r) {
  return Json{{"name", r.name}};
}

Json to_json(const MaintenanceResult& r) {
  return Json{{"duration_ms", r.duration_ms}, {"message", r.message}};
}

}  // namespace marovent
