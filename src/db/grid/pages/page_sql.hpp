#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/live/cells/cell_cut.hpp"
#include "models/db_viewer.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Statement texts of the table page: names quoted, values bound (the filter and sort clauses
// are filter_rules.hpp's).

// True for the 27 PostgreSQL types the cell converter reads as they are; every other column is
// selected cast to text.
bool is_native_select_type(std::string_view data_type);
// One select item: the quoted name, with "::text" unless its type is native.
std::string pg_select_item(std::string_view column, std::string_view data_type);
// The hidden cells that end each row of a page of a table without a key: none, the row's
// position (ctid), or that and, for a relation whose rows lie in several tables (partitioned or
// inherited from), the table the row is in (tableoid).
enum class PgRowLocator { None, Position, TableAndPosition };
// "SELECT {items}[, ctid::text[, tableoid::text]] FROM "schema"."table"".
std::string build_pg_select_from_items(std::string_view schema, std::string_view table,
                                       const std::vector<std::string>& items, PgRowLocator locator);
// The table page's statement when the server cuts its long values: every value the page shows as
// text (a text, a document, bytea, every type it casts) is selected as its first `prefix_chars`
// characters, which hold at least as many bytes, with its whole length in bytes, so that the
// server reads and sends no more of a long value than the page keeps. The rows are chosen first
// (`tail` is the filter, the order and the limit), each cast to text once after that, then cut.
// `fields` says where each column's cell is in the result, then each row locator's. Nothing when
// the result would have more fields than the server allows (a table of over 800 columns).
struct PgPageSelect {
  std::string sql;
  std::vector<CellFields> fields;
};
std::optional<PgPageSelect> build_pg_page_select(std::string_view schema, std::string_view table,
                                                 const std::vector<ColumnInfo>& columns,
                                                 PgRowLocator locator, std::string_view tail,
                                                 std::size_t prefix_chars);
// Whether the server's counts of bytes are the page's: its text is sent as it is stored (UTF-8,
// or bytes it does not interpret). Otherwise the page's statement selects values whole.
bool pg_server_cuts_as_page(std::string_view server_encoding);
// Whether the page shows a column of this type as its text (cast, or a document's text), which
// is then what its value must be compared with.
bool pg_page_shows_text(std::string_view data_type);
// "SELECT "a", "b"[, rowid] FROM "schema"."table"", the table the count reads too.
std::string build_sqlite_data_select(std::string_view schema, std::string_view table,
                                     const std::vector<std::string>& columns, bool with_locator);

// "SELECT COUNT(*) FROM "schema"."table"", with " WHERE " and the conditions of a filter clause
// (" AND a AND b") when it has any. Without a filter there is no WHERE at all, which lets SQLite
// count from the table's b-tree alone (a constant condition would make it step every row).
std::string build_sqlite_count(std::string_view schema, std::string_view table,
                               std::string_view filter);

// The page's first row, (page − 1) × page size. Pages count from 1: page 0 or a negative one is
// refused, as is a product beyond 64 bits, which would name another page. A page size of zero
// is a page of no rows; a negative one is refused (SQLite would read it as "no limit").
Result<std::int64_t> page_offset(std::int64_t page, std::int64_t page_size);

// " WHERE 1=1{filter} {order} LIMIT {s} OFFSET {offset}" after a select part.
std::string page_tail(const std::string& filter, const std::string& order, std::int64_t page_size,
                      std::int64_t offset);

}  // namespace marovent::db
