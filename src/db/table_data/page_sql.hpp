#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/query_result.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Statement texts of the table page. Values are always bound; names are quoted, and the
// grid's filter and sort columns must also pass is_safe_identifier on PostgreSQL and SQLite.

// Not empty, and every character a Unicode letter or digit (the Alphabetic property or a
// number category) or "_". Spaces, quotes, dots and other punctuation fail.
bool is_safe_identifier(std::string_view name);

// A run of " AND …" conditions and the values they bind, in order.
struct FilterClause {
  std::string text;
  std::vector<std::string> values;
};

// PostgreSQL: placeholders after `counter`, the last one already used; it is advanced past
// every placeholder taken. Unsafe columns and unknown operators are dropped.
FilterClause build_pg_filter_clause(const std::vector<FilterRule>& rules, int& counter);
// SQLite: the same rules with "?" placeholders, columns qualified with `table` (see below).
FilterClause build_sqlite_filter_clause(const std::vector<FilterRule>& rules,
                                        std::string_view table);
// PostgreSQL: " ORDER BY …" of the usable rules, or empty.
std::string build_order_clause(const std::vector<SortRule>& rules);
// The same, columns qualified with `table`: SQLite's pages, and PostgreSQL's, whose select
// list casts some columns to text under their own names (a bare name would sort that text).
std::string build_sqlite_order_clause(const std::vector<SortRule>& rules, std::string_view table);
std::string build_table_order_clause(const std::vector<SortRule>& rules, std::string_view table);
// A column of `table` as SQLite statements name it: "table"."column". SQLite reads a bare
// double-quoted name that matches no column as a string literal, so a filter on a column that
// does not exist would compare two strings; qualified, it fails with "no such column".
std::string sqlite_column_of(std::string_view table, std::string_view column);

// True for the 27 PostgreSQL types the cell converter reads as they are; every other column is
// selected cast to text.
bool is_native_select_type(std::string_view data_type);
// One select item: the quoted name, with "::text" unless its type is native.
std::string pg_select_item(std::string_view column, std::string_view data_type);
// "SELECT {items}[, ctid::text] FROM "schema"."table"".
std::string build_pg_select_from_items(std::string_view schema, std::string_view table,
                                       const std::vector<std::string>& items, bool with_locator);
// "SELECT "a", "b"[, rowid] FROM "table"".
std::string build_sqlite_data_select(std::string_view table,
                                     const std::vector<std::string>& columns, bool with_locator);

// The page's first row, (page − 1) × page size. Pages count from 1: page 0 or a negative one is
// refused, as is a product beyond 64 bits, which would name another page. A page size of zero
// or below is used as given (a page of no rows).
Result<std::int64_t> page_offset(std::int64_t page, std::int64_t page_size);

// " WHERE 1=1{filter} {order} LIMIT {s} OFFSET {offset}" after a select part.
std::string page_tail(const std::string& filter, const std::string& order, std::int64_t page_size,
                      std::int64_t offset);

}  // namespace marovent::db
