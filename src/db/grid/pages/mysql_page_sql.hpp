#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/grid/pages/filter_rules.hpp"

namespace marovent::db {

// MySQL/MariaDB table pages, with the filter clause of build_mysql_filter_clause (empty, or
// " WHERE " and the conditions); its values are bound in rule order.

// "SELECT COUNT(*) FROM {qualified}{filter}".
std::string mysql_count_query(std::string_view schema, std::string_view table,
                              const FilterClause& filter);

// "SELECT {columns} FROM {qualified}": the columns by name, in the order given, so that the
// cells follow the column list whatever the server's "*" leaves out (an INVISIBLE column) or
// orders otherwise; "*" when none are given, which leaves a missing table to the server to name.
std::string mysql_select_columns(std::string_view schema, std::string_view table,
                                 const std::vector<std::string>& columns);

// "{select} {filter}{order} LIMIT ? OFFSET ?" with mysql_select_columns: the filter values,
// then the page size and the offset, are bound to it.
std::string mysql_select_data_query(std::string_view schema, std::string_view table,
                                    const std::vector<std::string>& columns,
                                    const FilterClause& filter, const std::vector<SortRule>& sorts,
                                    const std::optional<std::string>& default_order_column);

}  // namespace marovent::db
