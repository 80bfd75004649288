#pragma once

#include <string>

#include "util/json.hpp"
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

}  // namespace marovent
