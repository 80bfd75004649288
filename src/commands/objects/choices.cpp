/*
 * Serves two catalog listings by one path: the frame finds and locks the PostgreSQL session or
 * returns the refusal, then a fixed query without parameters runs and each row becomes one record
 * of the JSON array.
 */
#include "commands/objects/frame.hpp"
#include "commands/objects/inspection.hpp"
#include "db/schema/objects/inspection_sql.hpp"
#include "models/objects.hpp"
#include "models/pg_objects.hpp"

namespace marovent::commands {

// The choices of the object forms: tablespaces for tables, installable extensions.

Result<Json> get_tablespaces(AppState& state, const std::string& connection_id) {
  return with_postgres(state, connection_id, refused("Tablespaces are PostgreSQL-only"),
                       [&](db::PgLive::Session& session) -> Result<Json> {
                         return pg_records(
                             session, db::pg_tablespaces_query(), {},
                             [](db::PgRowReader& r) { return TablespaceInfo{r.text(0)}; });
                       });
}

Result<Json> get_available_extensions(AppState& state, const std::string& connection_id) {
  return with_postgres(
      state, connection_id, refused("Extensions are PostgreSQL-only"),
      [&](db::PgLive::Session& session) -> Result<Json> {
        // Not installed in any schema; a missing default version reads "".
        return pg_records(session, db::pg_available_extensions_query(), {}, [](db::PgRowReader& r) {
          // The fields are filled by position, so column 1 goes third, after the empty schema.
          // Column 2 is read as optional, which keeps a null apart from empty text.
          return ExtensionInfo{r.text(0), "", r.text(1), r.optional_text(2)};
        });
      });
}

}  // namespace marovent::commands
