/*
 * Lists a PostgreSQL server's roles with their memberships, and the privileges one role holds,
 * each as a JSON array. Both commands run through with_postgres, which gets a refusal to use for
 * other engines, and follow the same path: run a query, map its rows to records by column
 * position, then convert the records to JSON. The first failure ends the command, so a partial
 * list is never returned.
 */
#include <unordered_map>

#include "commands/objects/frame.hpp"
#include "commands/objects/inspection.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/inspection_sql.hpp"
#include "models/objects.hpp"

namespace marovent::commands {
namespace {

// Columns are read by position, so this order has to match the select list of pg_roles_query: the
// name, seven flags, an integer, then the expiry. Memberships start empty and are filled in by
// get_roles.
RoleInfo role_record(db::PgRowReader& r) {
  RoleInfo role{r.text(0),
                r.boolean(1),
                r.boolean(2),
                r.boolean(3),
                r.boolean(4),
                r.boolean(5),
                r.boolean(6),
                r.boolean(7),
                r.integer(8),
                std::nullopt,
                {}};
  // The query writes a missing expiry as "".
  if (auto until = r.text(9); !until.empty()) role.valid_until = std::move(until);
  return role;
}

RoleMembership membership_record(db::PgRowReader& r) {
  return {r.text(0), r.text(1), r.text(2), r.boolean(3)};
}

}  // namespace

Result<Json> get_roles(AppState& state, const std::string& connection_id) {
  return with_postgres(state, connection_id, refused("Roles are PostgreSQL-only"),
                       [&](db::PgLive::Session& session) -> Result<Json> {
                         auto role_rows = pg_rows(session, db::pg_roles_query());
                         if (!role_rows) return fail(std::move(role_rows.error()));
                         auto roles = db::pg_map_rows(*role_rows, role_record);
                         if (!roles) return fail(reading_failed(roles.error()));
                         auto member_rows = pg_rows(session, db::pg_memberships_query());
                         if (!member_rows) return fail(std::move(member_rows.error()));
                         auto memberships = db::pg_map_rows(*member_rows, membership_record);
                         if (!memberships) return fail(reading_failed(memberships.error()));

                         // The pointers lead into *roles, so that list must not grow or be
                         // reordered until the memberships are attached.
                         std::unordered_map<std::string, RoleInfo*> by_name;
                         for (auto& role : *roles) by_name.emplace(role.name, &role);
                         // Members among the predefined roles are not listed, nor their
                         // memberships.
                         for (auto& m : *memberships)
                           if (auto found = by_name.find(m.member); found != by_name.end())
                             found->second->memberships.push_back(std::move(m));
                         // Converted last, because the loop above changes the roles in place.
                         return to_json_array(*roles);
                       });
}

Result<Json> get_role_privileges(AppState& state, const std::string& connection_id,
                                 const std::string& role) {
  return with_postgres(
      state, connection_id, refused("Privileges are PostgreSQL-only"),
      [&](db::PgLive::Session& session) -> Result<Json> {
        // A name that fails validation is refused before any query runs; the queries then receive
        // it as a parameter, not as part of their text.
        if (auto bad = db::validate_object_name(role, sql::Dialect::Postgres); !bad)
          return fail(std::move(bad.error()));
        Json entries = Json::array();
        for (const auto& q : db::pg_privilege_queries()) {
          auto rows = pg_rows(session, q.sql, {role});
          if (!rows) return fail(std::move(rows.error()));
          auto records = db::pg_map_rows(*rows, [&q](db::PgRowReader& r) {
            // Queries with a schema column have everything after it shifted by one: with it, name,
            // list and flag are columns 1, 2 and 3; without it, 0, 1 and 2.
            const int name = q.has_schema ? 1 : 0;
            return PrivilegeEntry{std::string(q.object_class),
                                  q.has_schema ? std::optional(r.text(0)) : std::nullopt,
                                  r.text(name), r.text_list(name + 1), r.boolean(name + 2)};
          });
          if (!records) return fail(reading_failed(records.error()));
          for (const auto& entry : *records) entries.push_back(to_json(entry));
        }
        return entries;
      });
}

}  // namespace marovent::commands
