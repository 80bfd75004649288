/*
 * Builds the MySQL count and page statements by joining quoted names to ready-made filter and
 * order clauses, with values left as placeholders, so a statement must be bound with the values of
 * the same filter.
 */
#include "db/grid/pages/mysql_page_sql.hpp"

#include "db/dialect/mysql/qualified.hpp"
#include "db/dialect/sql_quote.hpp"

namespace marovent::db {

std::string mysql_count_query(std::string_view schema, std::string_view table,
                              const FilterClause& filter) {
  return "SELECT COUNT(*) FROM " + qualified(schema, table) + filter.text;
}

std::string mysql_select_columns(std::string_view schema, std::string_view table,
                                 const std::vector<std::string>& columns) {
  std::string out = "SELECT ";
  for (const auto& column : columns) {
    // Addresses are compared, not names, so a name listed twice still gets its comma.
    if (&column != &columns.front()) out += ", ";
    out += quote_backtick(column);
  }
  if (columns.empty()) out += '*';
  return out + " FROM " + qualified(schema, table);
}

std::string mysql_select_data_query(std::string_view schema, std::string_view table,
                                    const std::vector<std::string>& columns,
                                    const FilterClause& filter, const std::vector<SortRule>& sorts,
                                    const std::optional<std::string>& default_order_column) {
  // Both clauses are empty or begin with a space, so they join without separators.
  return mysql_select_columns(schema, table, columns) + filter.text +
         build_mysql_order_clause(sorts, default_order_column) + " LIMIT ? OFFSET ?";
}

}  // namespace marovent::db
