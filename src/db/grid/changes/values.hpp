#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "drivers/mysql/statement.hpp"
#include "drivers/pg/query.hpp"
#include "drivers/sqlite/statement.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db {

// A change's JSON value as a PostgreSQL text parameter, typed by the server from its placeholder:
// null is SQL NULL, booleans "true"/"false", numbers their JSON text, strings themselves, arrays
// and objects their compact JSON with sorted keys.
PgParam pg_box_value(const Json& value);

// Many values' parameters at once, in the text of pg_box_value, as libpq takes them: a null
// pointer for NULL, a string pointing at the value's own text (so the values must outlive the
// parameters), anything else written into one buffer. Once the buffers have grown, nothing is
// allocated per value.
class PgTextParams {
 public:
  void clear();
  // False for text holding a NUL, which libpq would cut short; nothing is added then.
  bool add(const Json& value);
  // Valid until the next add or clear.
  std::span<const char* const> values();

 private:
  std::vector<const char*> values_;
  std::vector<std::pair<std::size_t, std::size_t>> written_;  // index in values_, offset in buffer_
  std::string buffer_;
};

// SQLite: NULL, a 64-bit integer, a 64-bit float or text.
using SqliteValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// Booleans are 1/0, integers beyond the signed range the nearest float, arrays and objects
// their compact JSON text.
SqliteValue json_to_sqlite_value(const Json& value);
Result<void> bind_sqlite_value(SqliteStatement& statement, int index, const SqliteValue& value);
// The same, binding a string's text in place: the value must outlive the statement's use of it.
Result<void> bind_sqlite_json(SqliteStatement& statement, int index, const Json& value);

// MySQL/MariaDB: as for SQLite, but booleans stay booleans.
MySqlParam json_to_mysql_param(const Json& value);
std::vector<MySqlParam> bind_mysql_params(const std::vector<Json>& values);

}  // namespace marovent::db
