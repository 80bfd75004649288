#pragma once

#include <cstdint>
#include <vector>

#include "models/query_result.hpp"
#include "models/statement_notice.hpp"
#include "util/json.hpp"

namespace marovent {

// What a script run answers: a page for every statement that returned rows and a notice for
// every other one, in statement order, then at most one failure notice.
struct MultiQueryResult {
  std::vector<QueryResult> result_sets;  // each with execution_time_ms null
  std::vector<StatementNotice> notices;
  std::int64_t execution_time_ms = 0;  // the whole run
};

// result_sets, notices, execution_time_ms, in this order.
Json to_json(const MultiQueryResult& result);

}  // namespace marovent
