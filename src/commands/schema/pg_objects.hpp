#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drivers/pg/query.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// One family of PostgreSQL catalog objects: its command, its query (the schema bound to $1
// where it takes one), how its rows become records, and the reply on MySQL/MariaDB.
struct PgObjectList {
  std::string_view command;
  bool takes_schema;
  std::string_view query;
  Result<Json> (*records)(const db::PgResult& rows);
  std::string_view mysql_text;
};

// indexes, constraints, triggers, functions, sequences, enums, extensions
std::span<const PgObjectList> pg_object_lists();

// Lists the family on the connection: [] on SQLite, its fixed text on MySQL/MariaDB; the
// schema is "public" when not given. Errors are the server's display text unchanged.
Result<Json> list_pg_objects(AppState& state, const PgObjectList& list,
                             const std::string& connection_id,
                             const std::optional<std::string>& schema);

}  // namespace commands
}  // namespace marovent
