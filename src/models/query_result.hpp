#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/db_viewer.hpp"
#include "util/json.hpp"
#include "util/json_writer.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {

// One condition of the grid on one column. The operator is kept as sent; the statement
// builders decide what an unknown one means.
struct FilterRule {
  std::string id;  // the page's own, never read here
  std::string column;
  std::string op;  // "operator" in JSON
  std::string value;

  static auto fields() {
    return record("FilterRule", field("id", &FilterRule::id), field("column", &FilterRule::column),
                  field("operator", &FilterRule::op), field("value", &FilterRule::value));
  }
  static Result<FilterRule> read(const Json& v);
};

// One sort key of the grid; `order` is kept as sent ("asc" or "desc" from the page).
struct SortRule {
  std::string id;
  std::string column;
  std::string order;

  static auto fields() {
    return record("SortRule", field("id", &SortRule::id), field("column", &SortRule::column),
                  field("order", &SortRule::order));
  }
  static Result<SortRule> read(const Json& v);
};

// A cell that a page carries cut to its first bytes (a long text, document or binary value as
// text): where it is in `rows`, and how many bytes its text has whole.
struct CutCell {
  std::int64_t row = 0;
  std::int64_t column = 0;
  std::int64_t length = 0;
};

// What the grid needs to know before it sorts a table by a column unasked: which columns lead an
// index that serves an ORDER BY on them, and how many rows the catalog's statistics say the
// table holds (none where they keep no such figure, or for a view).
struct SortHints {
  std::vector<std::string> indexed_columns;
  std::optional<std::int64_t> estimated_rows;
};
Json to_json(const SortHints& hints);

// One page of rows as the grid and the query results show it. A row may hold one value more
// than `columns` lists: the row locator of a table page without a primary key.
struct QueryResult {
  std::vector<ColumnInfo> columns;
  Json rows = Json::array();  // arrays of cells
  std::int64_t total_rows = 0;
  std::int64_t page = 1;
  std::int64_t page_size = 0;
  std::optional<std::int64_t> execution_time_ms;  // null where the producer does not measure
  std::vector<CutCell> cut_cells;                 // in row order, then column order
};

// columns, rows, total_rows, page, page_size, execution_time_ms, in this order, then cut_cells
// as [{row, column, length}] when a cell was cut (and, from a head, sort_hints when asked).
Json to_json(const QueryResult& result);

// Everything of a page but its rows.
struct QueryResultHead {
  const std::vector<ColumnInfo>& columns;
  std::optional<std::int64_t> total_rows;  // null for a page read without its count
  std::int64_t page = 1;
  std::int64_t page_size = 0;
  std::optional<std::int64_t> execution_time_ms;
  // Filled while the rows are written; read when the object is closed.
  const std::vector<CutCell>* cut_cells = nullptr;
  // Written as sort_hints when given.
  const SortHints* sort_hints = nullptr;
};

// The same object as to_json gives, written as text into one string reserved for about
// `rows_bytes` of rows: the head is written, then `write_rows(JsonWriter&) -> Result<void>`
// appends the rows array cell by cell, then the counts close it. A failure of `write_rows`
// is the result.
template <class WriteRows>
Result<std::string> write_query_result(const QueryResultHead& head, std::size_t rows_bytes,
                                       WriteRows&& write_rows);

namespace query_result_detail {
void open(std::string& out, const QueryResultHead& head, std::size_t rows_bytes);
void close(std::string& out, const QueryResultHead& head);
}  // namespace query_result_detail

template <class WriteRows>
Result<std::string> write_query_result(const QueryResultHead& head, std::size_t rows_bytes,
                                       WriteRows&& write_rows) {
  std::string out;
  query_result_detail::open(out, head, rows_bytes);
  JsonWriter writer(out);
  if (auto written = write_rows(writer); !written) return fail(std::move(written.error()));
  query_result_detail::close(out, head);
  return out;
}

}  // namespace marovent
