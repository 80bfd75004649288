#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "models/query_result.hpp"
#include "models/statement_notice.hpp"

namespace marovent::db {

// The text of a statement that the user's own cancel stopped; the script run stops on it with
// that notice.
inline constexpr const char* kQueryCancelled = "Query cancelled";

// The rows of a statement's result that make up the page asked for: positions [offset,
// offset + page_size); none when the page size is 0 or negative. Rows outside it are only
// counted, so a statement of any size costs one page of memory.
struct PageWindow {
  std::int64_t page = 1;
  std::int64_t page_size = 50;
  std::int64_t offset = 0;

  bool keeps(std::int64_t row) const {
    return row >= offset && page_size > 0 && row - offset < page_size;
  }
  // An empty page with these numbers, for the runners to fill.
  QueryResult empty_page() const {
    QueryResult r;
    r.page = page;
    r.page_size = page_size;
    return r;
  }
};

// `interrupted`: the statement was stopped rather than refused (a cancel request, a statement
// time-out, an administrator's cancel or kill, an aborted COPY). The text is the server's;
// whether the user's own cancel did it only the caller knows.
struct StatementFailure {
  std::string text;
  bool interrupted = false;
  // What the text leaves out of the server's report (its code, its source location), for the
  // user who opens it; empty when there is nothing more.
  std::string details = {};
};

// What one statement of a script gave: a page of its rows, a notice (its statement_index is
// set by the caller), or a failure.
using StatementOutcome = std::variant<QueryResult, StatementNotice, StatementFailure>;

// Everything one statement gave, in the order the server sent it: one outcome, or for a MySQL
// statement that answers with several result sets (a CALL of a procedure that selects twice,
// a compound statement) a page for each, a failure after them ending the list.
using StatementOutcomes = std::vector<StatementOutcome>;

// The column record of a query result, which is never a table's column.
inline ColumnInfo result_column(std::string name, std::string data_type) {
  ColumnInfo c;
  c.name = std::move(name);
  c.data_type = std::move(data_type);
  c.is_nullable = true;
  c.editable = true;
  return c;
}

}  // namespace marovent::db
