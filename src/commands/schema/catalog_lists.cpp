/*
 * Answers three catalog list commands by giving with_live one function per engine, in the order
 * SQLite, PostgreSQL, MySQL, and asking for the connection as a read.
 */
#include "db/schema/lists/catalog_lists.hpp"
#include "commands/live/live_frame.hpp"
#include "commands/schema/schema_commands.hpp"

namespace marovent::commands {

Result<Json> get_databases(AppState& state, const std::string& connection_id) {
  return with_live(
      state, connection_id, LiveUse::Read,
      [](db::SqliteConnection&) -> Result<Json> { return Json::array({"main"}); },
      db::pg_database_names, db::mysql_databases);
}

// MySQL makes no distinction between a schema and a database, so its branch is the same as in
// get_databases.
Result<Json> get_schemas(AppState& state, const std::string& connection_id) {
  return with_live(state, connection_id, LiveUse::Read, db::sqlite_schema_names,
                   db::pg_schema_names, db::mysql_databases);
}

// The schema matters per engine: SQLite's function gets the connection alone, PostgreSQL falls
// back to "public", and MySQL receives the optional unchanged.
Result<Json> get_tables(AppState& state, const std::string& connection_id,
                        const std::optional<std::string>& schema) {
  return with_live(
      state, connection_id, LiveUse::Read, db::sqlite_tables,
      [&](db::PgLive::Session& session) {
        return db::pg_tables(session, schema.value_or("public"));
      },
      [&](db::MySqlLive& live) { return db::mysql_tables(live, schema); });
}

}  // namespace marovent::commands
