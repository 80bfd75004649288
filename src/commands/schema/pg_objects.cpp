/*
 * Serves several PostgreSQL object lists from one table of commands. A row joins a command name to
 * the family that finds its catalog list and to the text a MySQL connection fails with. SQLite
 * answers with an empty array, so the page sees no objects rather than an error.
 */
#include "commands/schema/pg_objects.hpp"

#include <array>

#include "commands/live/live_frame.hpp"

namespace marovent::commands {
namespace {

constexpr std::array kCommands{
    PgObjectCommand{"get_indexes", "indexes", "MySQL indexes not yet supported"},
    PgObjectCommand{"get_constraints", "constraints", "MySQL constraints not yet supported"},
    PgObjectCommand{"get_triggers", "triggers", "MySQL triggers not yet supported"},
    PgObjectCommand{"get_functions", "functions", "MySQL functions not yet supported"},
    PgObjectCommand{"get_sequences", "sequences", "MySQL sequences not yet supported"},
    PgObjectCommand{"get_enums", "enums", "MySQL enums not yet supported"},
    PgObjectCommand{"get_extensions", "extensions", "MySQL extensions not yet supported"},
};

}  // namespace

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const PgObjectCommand> pg_object_commands() {
  return kCommands;
}

// The lookup happens on each call, and a family without a list throws instead of returning a
// failure, because that is a mistake in the table and not in the request.
const db::PgObjectList& PgObjectCommand::list() const {
  const db::PgObjectList* found = db::find_pg_object_list(family);
  if (!found) throw std::logic_error("no catalog list for " + std::string(command));
  return *found;
}

Result<Json> list_pg_objects(AppState& state, const PgObjectCommand& command,
                             const std::string& connection_id,
                             const std::optional<std::string>& schema) {
  return with_live(
      state, connection_id, [](db::SqliteConnection&) -> Result<Json> { return Json::array(); },
      [&](db::PgLive::Session& session) {
        // Only this branch resolves the list, so a wrong family in a row shows up only on a
        // PostgreSQL connection.
        return db::list_pg_objects(session, command.list(), schema.value_or("public"));
      },
      [&](db::MySqlLive&) -> Result<Json> { return fail(std::string(command.mysql_text)); });
}

}  // namespace marovent::commands
