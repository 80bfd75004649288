/*
 * Writes the statements that create, rename and drop a PostgreSQL schema, returning text without
 * running it. Each name passes through one helper that checks and quotes it, and a refused name
 * comes back as the error.
 */
#include "db/schema/objects/schema_sql.hpp"

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/identifiers.hpp"

namespace marovent::db {
namespace {

// The name as one quoted identifier, or the name check's error.
Result<std::string> checked(const std::string& name) {
  if (auto ok = validate_object_name(name, sql::Dialect::Postgres); !ok)
    return fail(std::move(ok.error()));
  return quote_ident(name);
}

}  // namespace

Result<std::string> create_schema_sql(const std::string& name) {
  auto schema = checked(name);
  if (!schema) return schema;
  return "CREATE SCHEMA " + *schema;
}

Result<std::string> rename_schema_sql(const std::string& old_name, const std::string& new_name) {
  auto from = checked(old_name);
  if (!from) return from;
  // Both names are checked before any text is built; if both are bad, the old name's error is
  // returned.
  auto to = checked(new_name);
  if (!to) return to;
  return "ALTER SCHEMA " + *from + " RENAME TO " + *to;
}

Result<std::string> drop_schema_sql(const std::string& name, bool cascade) {
  auto schema = checked(name);
  if (!schema) return schema;
  // Without CASCADE, PostgreSQL refuses to drop a schema that still holds objects.
  return "DROP SCHEMA " + *schema + (cascade ? " CASCADE" : "");
}

}  // namespace marovent::db
