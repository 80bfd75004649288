#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/cells/pg_cells.hpp"
#include "db/drivers/mysql_live.hpp"
#include "db/drivers/pg_live.hpp"
#include "db/drivers/sqlite_connection.hpp"
#include "models/db_viewer.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The columns of a table as the grid and the foreign-key preview describe them. Both readers
// give one record per column in the table's order; `editable` and `is_generated` are the
// grid's (the preview sets its own).

// PostgreSQL: not editable when generated, identity generated always, a primary-key column or
// in a view. The error is the server's display text.
Result<std::vector<ColumnInfo>> pg_page_columns(db::PgLive::Session& session,
                                                const std::string& schema, const std::string& table,
                                                bool is_view);

// SQLite, from PRAGMA table_info and foreign_key_list of `schema` (with none, the first table of
// that name SQLite finds): not editable when a primary-key column or in a view. The error is
// SQLite's message.
Result<std::vector<ColumnInfo>> sqlite_page_columns(db::SqliteConnection& connection,
                                                    std::string_view schema,
                                                    const std::string& table, bool is_view);

// MySQL/MariaDB, in ordinal order, with their keys, defaults and generated flags; two
// statements, each on a session of the pool. Errors pass the database-command rule.
Result<std::vector<ColumnInfo>> mysql_load_columns(db::MySqlLive& live, const std::string& schema,
                                                   const std::string& table);

// The type names of a page's columns, from the session's cache. The page casts every type the
// converter does not know to text, so this is asked only for the odd extension type.
db::PgTypeName pg_session_type_names(db::PgLive::Session& session);

// Room for the JSON text of a page's rows, guessed from its shape, so that the reply is
// allocated once.
std::size_t guess_rows_bytes(std::int64_t rows, std::size_t columns);

}  // namespace marovent::db
