/*
 * Answers what depends on an object with records of one shape, whichever of two paths is taken. A
 * schema needs a single query by name for the relations it holds. Other kinds take two statements:
 * the first resolves the names to an oid, and the second lists the dependents of that oid.
 */
#include <fmt/format.h>

#include "commands/objects/frame.hpp"
#include "commands/objects/inspection.hpp"
#include "db/schema/objects/inspection_sql.hpp"
#include "models/objects.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace marovent::commands {

Result<Json> get_object_dependencies(AppState& state, const std::string& connection_id,
                                     const std::string& schema, const std::string& object_type,
                                     const std::string& name,
                                     const std::optional<std::vector<std::string>>& argument_types,
                                     const std::optional<std::string>& table) {
  return with_postgres(state, connection_id, refused("Dependencies are PostgreSQL-only"),
                       [&](db::PgLive::Session& session) -> Result<Json> {
                         if (ascii_iequals(object_type, "schema")) {
                           // Only `name` identifies the schema here; the `schema`,
                           // `argument_types` and `table` arguments are not used on this path.
                           if (auto fit = lookup_names_fit({name}); !fit)
                             return fail(std::move(fit.error()));
                           return pg_records(
                               session, db::pg_schema_contents_query(), {name},
                               [](db::PgRowReader& r) {
                                 // The first field and the prefix are fixed: column 1 holding
                                 // "orders" gives "pg_class: orders", and column 0 goes last.
                                 return DependencyInfo{"n", "pg_class: " + r.text(1), r.text(0)};
                               });
                         }
                         auto lookup = db::pg_object_oid_lookup(
                             unicode_lower(object_type), {schema, name, argument_types, table});
                         // An unknown kind ends here, before any statement is sent.
                         if (!lookup)
                           return fail(fmt::format("Unsupported object type: {}", object_type));
                         if (auto fit = lookup_names_fit({schema, name, table}); !fit)
                           return fail(std::move(fit.error()));
                         // Exactly one row must come back, so an object that does not exist is an
                         // error and not an empty list, and row 0 is there to read.
                         auto found = pg_row(session, lookup->sql, lookup->params);
                         if (!found) return fail(std::move(found.error()));
                         db::PgRowReader reader(*found, 0);
                         const std::int64_t oid = reader.integer(0);
                         // The reader keeps a failure in `error` instead of returning it, so this
                         // check must come before the oid is used.
                         if (reader.error) return fail(reading_failed(*reader.error));
                         return pg_records(session, db::pg_dependency_query(),
                                           {std::to_string(oid)}, [](db::PgRowReader& r) {
                                             return DependencyInfo{r.text(0), r.text(1), r.text(2)};
                                           });
                       });
}

}  // namespace marovent::commands
