#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/query_result.hpp"

namespace marovent::db {

// MySQL/MariaDB table pages. Every rule is used: the column is backquoted whatever it holds,
// and an unknown operator compares for equality. Values are bound in rule order.
struct MySqlFilter {
  std::string text;  // empty, or " WHERE " and the conditions joined by " AND "
  std::vector<std::string> values;
};

MySqlFilter mysql_filter_clause(const std::vector<FilterRule>& rules);

// " ORDER BY …": each rule descending when its order is "desc" in any case, else ascending;
// with no rule, the default column when there is one.
std::string mysql_order_clause(const std::vector<SortRule>& rules,
                               const std::optional<std::string>& default_order_column);

// "SELECT COUNT(*) FROM {qualified}{filter}".
std::string mysql_count_query(std::string_view schema, std::string_view table,
                              const MySqlFilter& filter);

// "SELECT * FROM {qualified}{filter}{order} LIMIT ? OFFSET ?": the filter values, then the page
// size and the offset, are bound to it.
std::string mysql_select_data_query(std::string_view schema, std::string_view table,
                                    const MySqlFilter& filter, const std::vector<SortRule>& sorts,
                                    const std::optional<std::string>& default_order_column);

}  // namespace marovent::db
