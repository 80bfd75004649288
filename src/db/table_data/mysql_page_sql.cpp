/*
 * Builds the count and the page statement of a MySQL table from the same qualified name and filter
 * text, so the total matches the pages only while the caller passes one filter to both.
 */
#include "db/table_data/mysql_page_sql.hpp"

#include "db/mysql/qualified.hpp"

namespace marovent::db {

std::string mysql_count_query(std::string_view schema, std::string_view table,
                              const FilterClause& filter) {
  return "SELECT COUNT(*) FROM " + qualified(schema, table) + filter.text;
}

std::string mysql_select_data_query(std::string_view schema, std::string_view table,
                                    const FilterClause& filter, const std::vector<SortRule>& sorts,
                                    const std::optional<std::string>& default_order_column) {
  return "SELECT * FROM " + qualified(schema, table) + filter.text +
         build_mysql_order_clause(sorts, default_order_column) + " LIMIT ? OFFSET ?";
}

}  // namespace marovent::db
