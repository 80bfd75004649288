#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drivers/mysql/live.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/sqlite/connection.hpp"
#include "models/query_result.hpp"
#include "util/result.hpp"

namespace marovent::db {

// What a page is when the request leaves it out.
inline constexpr std::int64_t kFirstPage = 1;
inline constexpr std::int64_t kDefaultPageSize = 50;

// One page of a table or view as the grid asks for it; `offset` is page_offset's.
struct PageRequest {
  const std::string& schema;
  const std::string& table;
  std::int64_t page;
  std::int64_t page_size;
  std::int64_t offset;
  const std::vector<FilterRule>& filters;
  const std::vector<SortRule>& sorts;
  // Off for a page whose total the grid knows already (a page turn) or a lookup that only wants
  // the first rows: no COUNT(*) runs, and total_rows is null.
  bool count_rows;
  // The reply carries sort_hints: what an unasked sort of the table would cost.
  bool sort_hints = false;
  // Asked just before each statement is sent: true stops the page there. A cancel that reaches
  // a session before its statement has started stops nothing on the server, so the page itself
  // must not start one once it has been cancelled.
  std::function<bool()> stopped;
};

// The rows matching the filters in the sorts' order, with the count of all matching rows (when
// asked for) and the table's columns, as the JSON text of a QueryResult. The error is the engine's
// text (sanitized on MySQL), or the filter builder's for an operator it does not know.
Result<std::string> pg_table_page(PgLive::Session& session, const PageRequest& request);
Result<std::string> sqlite_table_page(SqliteConnection& connection, const PageRequest& request);
// MySQL/MariaDB: the count and the rows run on `lease`, which the caller holds for as long as
// they run (so that a cancel can name its session); `columns` are mysql_load_columns'.
Result<std::string> mysql_table_page(MySqlLive& live, const MySqlLive::Lease& lease,
                                     std::vector<ColumnInfo> columns, const PageRequest& request);

// What a foreign-key cell points at: the row of `table` whose `column` equals `value`, compared
// as the page's "eq" filter compares, at most one, with the table's columns (all editable).
struct PreviewRequest {
  const std::string& schema;
  const std::string& table;
  const std::string& column;
  const std::string& value;
};

Result<std::string> pg_fk_preview(PgLive::Session& session, const PreviewRequest& request);
Result<std::string> sqlite_fk_preview(SqliteConnection& connection, const PreviewRequest& request);
Result<std::string> mysql_fk_preview(MySqlLive& live, const PreviewRequest& request);

}  // namespace marovent::db
