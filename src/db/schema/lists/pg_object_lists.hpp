#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/pg/live.hpp"
#include "drivers/pg/query.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db {

// One family of PostgreSQL catalog objects: its name, its query (the schema bound to $1 where
// it takes one) and how its rows become records.
struct PgObjectList {
  std::string_view family;
  bool takes_schema;
  std::string_view query;
  Result<Json> (*records)(const PgResult& rows);
};

// indexes, constraints, triggers, functions, sequences, enums, extensions
std::span<const PgObjectList> pg_object_lists();
const PgObjectList* find_pg_object_list(std::string_view family);

// The family's records on the session. Errors are the server's display text unchanged.
Result<Json> list_pg_objects(PgLive::Session& session, const PgObjectList& list,
                             const std::string& schema);

// Splits a comma-separated column list at the commas outside parentheses, trimming each item.
std::vector<std::string> split_columns_csv(std::string_view text);

}  // namespace marovent::db
