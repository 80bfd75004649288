#pragma once

#include <string>
#include <string_view>

#include "drivers/mysql/live.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/sqlite/connection.hpp"
#include "models/query_result.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Whether an ORDER BY on one column of a table is cheap, from the catalog alone: the columns
// that lead an index able to hand rows out in order (a whole b-tree, not a partial one), and
// the statistics' row count. Errors are the engine's text (masked on MySQL/MariaDB).

// PostgreSQL: b-tree indexes that are valid and not partial; pg_class.reltuples of a table or
// materialized view once it has been analysed.
Result<SortHints> pg_sort_hints(PgLive::Session& session, const std::string& schema,
                                const std::string& table);

// SQLite: indexes that are not partial, and the rowid's own column (INTEGER PRIMARY KEY); the
// row count of sqlite_stat1 where ANALYZE left one.
Result<SortHints> sqlite_sort_hints(SqliteConnection& connection, std::string_view schema,
                                    const std::string& table);

// MySQL/MariaDB: BTREE indexes; information_schema.tables.table_rows (the engine's estimate).
Result<SortHints> mysql_sort_hints(MySqlLive& live, const std::string& schema,
                                   const std::string& table);

}  // namespace marovent::db
