#pragma once

#include <string>

#include "drivers/mysql/live.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/sqlite/connection.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db {

// One cell of a table page whole, for the page that opens it after it arrived cut: the column
// `column` of the row that `key` locates. The key is the row locator a staged update is keyed
// by (the key columns, or PostgreSQL's ctid and SQLite's rowid), compared as the update
// compares it, so the value read is the one an edit of the cell replaces. The cell is
// converted as the page converts it, never cut.
struct CellRequest {
  const std::string& schema;
  const std::string& table;
  const std::string& column;
  const Json& key;  // an object of column → value
};

// A key that finds no row fails with kCellRowGone, one that finds several with kCellRowAmbiguous.
inline constexpr const char* kCellRowGone = "The row is no longer in the table";
inline constexpr const char* kCellRowAmbiguous = "More than one row has this row's key";
inline constexpr const char* kCellNoKey = "The row has no key to find it by";

Result<Json> pg_cell_value(PgLive::Session& session, const CellRequest& request);
Result<Json> sqlite_cell_value(SqliteConnection& connection, const CellRequest& request);
Result<Json> mysql_cell_value(MySqlLive& live, const CellRequest& request);

}  // namespace marovent::db
