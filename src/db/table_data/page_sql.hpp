#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// Whether the page shows a column of this type as its text (cast, or a document's text), which
// is then what its value must be compared with.
bool pg_page_shows_text(std::string_view data_type);
// "SELECT "a", "b"[, rowid] FROM "schema"."table"", the table the count reads too.
std::string build_sqlite_data_select(std::string_view schema, std::string_view table,
                                     const std::vector<std::string>& columns, bool with_locator);

// The page's first row, (page − 1) × page size. Pages count from 1: page 0 or a negative one is
// refused, as is a product beyond 64 bits, which would name another page. A page size of zero
// is a page of no rows; a negative one is refused (SQLite would read it as "no limit").
Result<std::int64_t> page_offset(std::int64_t page, std::int64_t page_size);

// " WHERE 1=1{filter} {order} LIMIT {s} OFFSET {offset}" after a select part.
std::string page_tail(const std::string& filter, const std::string& order, std::int64_t page_size,
                      std::int64_t offset);

}  // namespace marovent::db
