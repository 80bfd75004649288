#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "db/drivers/mysql_statement.hpp"
#include "db/drivers/pg_query.hpp"
#include "db/drivers/sqlite_statement.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db {

// A change's JSON value as a PostgreSQL text parameter, typed by the server from its placeholder:
// null is SQL NULL, booleans "true"/"false", numbers their JSON text, strings themselves, arrays
// and objects their compact JSON with sorted keys.
PgParam pg_box_value(const Json& value);

// SQLite: NULL, a 64-bit integer, a 64-bit float or text.
using SqliteValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// Booleans are 1/0, integers beyond the signed range the nearest float, arrays and objects
// their compact JSON text.
SqliteValue json_to_sqlite_value(const Json& value);
Result<void> bind_sqlite_value(SqliteStatement& statement, int index, const SqliteValue& value);

// MySQL/MariaDB: as for SQLite, but booleans stay booleans.
MySqlParam json_to_mysql_param(const Json& value);
std::vector<MySqlParam> bind_mysql_params(const std::vector<Json>& values);

}  // namespace marovent::db
