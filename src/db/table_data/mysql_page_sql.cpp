#include "db/table_data/mysql_page_sql.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "db/mysql/qualified.hpp"
#include "db/sql_quote.hpp"

namespace marovent::db {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kConditions{{
    {"eq", "{} = ?"},
    {"neq", "{} <> ?"},
    {"gt", "{} > ?"},
    {"lt", "{} < ?"},
    {"contains", "{} LIKE CONCAT('%', ?, '%')"},
    {"starts", "{} LIKE CONCAT(?, '%')"},
    {"ends", "{} LIKE CONCAT('%', ?)"},
    {"null", "{} IS NULL"},
    {"notnull", "{} IS NOT NULL"},
}};

bool is_desc(std::string_view order) {
  if (order.size() != 4) return false;
  constexpr std::string_view desc = "desc";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = order[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != desc[i]) return false;
  }
  return true;
}

}  // namespace

MySqlFilter mysql_filter_clause(const std::vector<FilterRule>& rules) {
  MySqlFilter out;
  for (const auto& rule : rules) {
    std::string_view templ = "{} = ?";  // an unknown operator acts as eq
    for (const auto& [op, condition] : kConditions)
      if (op == rule.op) templ = condition;
    out.text += out.text.empty() ? " WHERE " : " AND ";
    out.text += fmt::format(fmt::runtime(templ), quote_backtick(rule.column));
    if (rule.op != "null" && rule.op != "notnull") out.values.push_back(rule.value);
  }
  return out;
}

std::string mysql_order_clause(const std::vector<SortRule>& rules,
                               const std::optional<std::string>& default_order_column) {
  if (rules.empty())
    return default_order_column ? " ORDER BY " + quote_backtick(*default_order_column)
                                : std::string();
  std::string out = " ORDER BY ";
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (i) out += ", ";
    out += quote_backtick(rules[i].column);
    out += is_desc(rules[i].order) ? " DESC" : " ASC";
  }
  return out;
}

std::string mysql_count_query(std::string_view schema, std::string_view table,
                              const MySqlFilter& filter) {
  return "SELECT COUNT(*) FROM " + qualified(schema, table) + filter.text;
}

std::string mysql_select_data_query(std::string_view schema, std::string_view table,
                                    const MySqlFilter& filter, const std::vector<SortRule>& sorts,
                                    const std::optional<std::string>& default_order_column) {
  return "SELECT * FROM " + qualified(schema, table) + filter.text +
         mysql_order_clause(sorts, default_order_column) + " LIMIT ? OFFSET ?";
}

}  // namespace marovent::db
