/*
 * Finds objects by a search text within a schema and returns each hit as three text fields.
 */
#include "commands/objects/frame.hpp"
#include "commands/objects/inspection.hpp"
#include "db/schema/objects/inspection_sql.hpp"
#include "models/objects.hpp"

namespace marovent::commands {

Result<Json> search_objects(AppState& state, const std::string& connection_id,
                            const std::string& schema, const std::string& query) {
  // Other engines have none of these objects: nothing is found there.
  return with_postgres(
      state, connection_id, Json::array(), [&](db::PgLive::Session& session) -> Result<Json> {
        // The parameters are bound as query, then schema, the reverse of this function's own
        // order, so $1 is the search text.
        return pg_records(session, db::pg_search_query(), {query, schema}, [](db::PgRowReader& r) {
          return ObjectSearchHit{r.text(0), r.text(1), r.text(2)};
        });
      });
}

}  // namespace marovent::commands
