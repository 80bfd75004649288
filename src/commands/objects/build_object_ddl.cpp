#include "commands/live/live_frame.hpp"
#include "commands/objects/objects_commands.hpp"
#include "commands/objects/sqlite_object_ddl.hpp"
#include "commands/objects/statements_reply.hpp"
#include "db/grid/changes/apply_change.hpp"
#include "db/schema/objects/build_ddl.hpp"
#include "drivers/pg/password.hpp"

namespace marovent::commands {

Result<Json> build_object_ddl(AppState& state, const std::string& connection_id,
                              const std::string& kind, const Json& params) {
  auto handle = find_live(state, connection_id);
  if (!handle) return fail(std::move(handle.error()));
  if (std::holds_alternative<std::shared_ptr<db::MySqlLive>>(*handle))
    return fail(db::kPostgresOnly);
  if (auto* pg = std::get_if<std::shared_ptr<db::PgLivePool>>(&*handle)) {
    // A session is held only while the client library writes a verifier, since it keeps its
    // error text there; a preview never waits for the editor's statement.
    auto encode = [live = *pg](const std::string& role, const std::string& password) {
      auto lease = live->acquire();
      return db::pg_scram_verifier(lease.session().conn(), password, role);
    };
    return statements_reply(db::object_crud::build_ddl(kind, params, encode));
  }
  // SQLite: the table's columns and catalog are read under the connection's own lock.
  auto& sqlite = *std::get<std::shared_ptr<db::SqliteLive>>(*handle);
  std::lock_guard lock(sqlite.mutex);
  return sqlite_object_ddl(sqlite.connection, kind, params);
}

}  // namespace marovent::commands
