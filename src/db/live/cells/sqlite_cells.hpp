#pragma once

#include "db/live/cells/cell_cut.hpp"
#include "drivers/sqlite/statement.hpp"
#include "util/json.hpp"
#include "util/json_writer.hpp"
#include "util/result.hpp"

namespace marovent::db {

// SQLite cells by the storage class of each value, never by the declared type: NULL → null,
// INTEGER → a number, or its decimal
// string beyond ±(2^53 − 1), REAL → a number (NaN and the infinities null), TEXT → a
// string (never parsed; ill-formed UTF-8 as U+FFFD), BLOB → "[{n}B blob]" without its content.
// A column at or beyond the statement's column count is null.
Json sqlite_value_to_json(const SqliteStatement& row, int column);
void write_sqlite_value(JsonWriter& writer, const SqliteStatement& row, int column);

// Steps through the statement's rows, one array of every result column per row. A stepping
// failure (busy, interrupted, corrupt) is SQLite's message, not a shorter page.
Result<Json> sqlite_rows_to_values(SqliteStatement& statement);
// The same array written out; on failure the writer holds part of it and must be dropped.
Result<void> write_sqlite_rows(JsonWriter& writer, SqliteStatement& statement);
// The same, with every text longer than the cuts' limit written as its prefix and recorded.
Result<void> write_sqlite_rows(JsonWriter& writer, SqliteStatement& statement, CellCuts& cuts);

}  // namespace marovent::db
