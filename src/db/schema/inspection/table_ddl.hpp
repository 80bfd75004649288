#pragma once

#include <string>

#include "drivers/mysql/live.hpp"
#include "drivers/sqlite/connection.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The statement that creates one table, as the engine keeps it.

// SQLite keeps the text as the table was created or last altered; a view has none.
Result<std::string> sqlite_table_ddl(SqliteConnection& connection, const std::string& table);

// MySQL/MariaDB's SHOW CREATE TABLE; errors pass the common rule for error texts.
Result<std::string> mysql_table_ddl(MySqlLive& live, const std::string& schema,
                                    const std::string& table);

}  // namespace marovent::db
