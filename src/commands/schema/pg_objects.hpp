#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/schema/lists/pg_object_lists.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// A command that lists one family of PostgreSQL catalog objects, and its reply on
// MySQL/MariaDB.
struct PgObjectCommand {
  std::string_view command;
  std::string_view family;
  std::string_view mysql_text;

  const db::PgObjectList& list() const;
};

// get_indexes, get_constraints, get_triggers, get_functions, get_sequences, get_enums,
// get_extensions
std::span<const PgObjectCommand> pg_object_commands();

// Lists the family on the connection: [] on SQLite, its fixed text on MySQL/MariaDB; the
// schema is "public" when not given. Errors are the server's display text unchanged.
Result<Json> list_pg_objects(AppState& state, const PgObjectCommand& command,
                             const std::string& connection_id,
                             const std::optional<std::string>& schema);

}  // namespace commands
}  // namespace marovent
