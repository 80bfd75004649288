#include "commands/objects/frame.hpp"
#include "commands/objects/inspection.hpp"
#include "db/schema/objects/schema_sql.hpp"

namespace marovent::commands {
namespace {

// Runs one schema statement at once, on its own: the server commits it. Never inside the
// user's transaction, where it would come and go with the user's COMMIT or ROLLBACK.
Result<Json> exec_sql(AppState& state, const std::string& connection_id,
                      const Result<std::string>& statement) {
  if (!statement) return fail(statement.error());  // a bad name, before any lookup
  return with_postgres(state, connection_id, refused("Schema CRUD is PostgreSQL-only"),
                       [&](db::PgLive::Session& session) -> Result<Json> {
                         if (auto outside = outside_user_transaction(session); !outside)
                           return fail(std::move(outside.error()));
                         auto done = pg_rows(session, *statement);
                         if (!done) return fail(std::move(done.error()));
                         return Json();
                       });
}

}  // namespace

Result<Json> create_schema(AppState& state, const std::string& connection_id,
                           const std::string& name) {
  return exec_sql(state, connection_id, db::create_schema_sql(name));
}

Result<Json> rename_schema(AppState& state, const std::string& connection_id,
                           const std::string& old_name, const std::string& new_name) {
  return exec_sql(state, connection_id, db::rename_schema_sql(old_name, new_name));
}

Result<Json> drop_schema(AppState& state, const std::string& connection_id, const std::string& name,
                         bool cascade) {
  return exec_sql(state, connection_id, db::drop_schema_sql(name, cascade));
}

}  // namespace marovent::commands
