#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "drivers/mysql/live.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/sqlite/connection.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The explorer's lists of an open connection, as JSON arrays. Errors are the engine's text.

// Databases: PostgreSQL's that are no templates; MySQL's but its four system databases; SQLite
// has the one, "main".
Result<Json> pg_database_names(PgLive::Session& session);
Result<Json> mysql_databases(MySqlLive& live);
// Schemas: PostgreSQL's but the system ones; MySQL's databases stand for its schemas.
Result<Json> pg_schema_names(PgLive::Session& session);
Result<Json> sqlite_schema_names(SqliteConnection& connection);
// Tables and views (TableInfo records) of one schema, by name; PostgreSQL's with its
// materialized views, partitioned tables and partitions marked; MySQL without a schema lists
// those of every user database.
Result<Json> pg_tables(PgLive::Session& session, const std::string& schema);
Result<Json> mysql_tables(MySqlLive& live, const std::optional<std::string>& schema);
Result<Json> sqlite_tables(SqliteConnection& connection);

}  // namespace marovent::db
