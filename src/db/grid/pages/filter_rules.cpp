#include "db/grid/pages/filter_rules.hpp"

#include <array>
#include <functional>
#include <optional>

#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"

namespace marovent::db {
namespace {

// What a condition binds: nothing, the rule's value, or the value escaped for LIKE (and, where
// the engine's text cannot name it safely, the escape character after it).
enum class Operand { None, Value, Pattern };

// {0} the column, {1} the value's placeholder, {2} the escape character's placeholder.
struct Condition {
  std::string_view op;
  std::string_view templ;
  Operand operand;
};

using Conditions = std::array<Condition, 9>;

// PostgreSQL: E'\\' is one backslash whatever standard_conforming_strings says.
constexpr Conditions kPg{{
    {"eq", "{0} = {1}", Operand::Value},
    {"neq", "{0} != {1}", Operand::Value},
    {"gt", "{0} > {1}", Operand::Value},
    {"lt", "{0} < {1}", Operand::Value},
    {"contains", R"({0}::text ILIKE '%' || {1} || '%' ESCAPE E'\\')", Operand::Pattern},
    {"starts", R"({0}::text ILIKE {1} || '%' ESCAPE E'\\')", Operand::Pattern},
    {"ends", R"({0}::text ILIKE '%' || {1} ESCAPE E'\\')", Operand::Pattern},
    {"null", "{0} IS NULL", Operand::None},
    {"notnull", "{0} IS NOT NULL", Operand::None},
}};

// The value is bound as text, which has no affinity: compared with the column, it takes the
// column's (numbers for INTEGER, REAL and NUMERIC columns, text for TEXT ones, nothing for a
// column declared without a type), as a quoted literal does in the sqlite3 shell, so dates and
// text compare as text and numbers as numbers.
constexpr Conditions kSqlite{{
    {"eq", "{0} = {1}", Operand::Value},
    {"neq", "{0} != {1}", Operand::Value},
    {"gt", "{0} > {1}", Operand::Value},
    {"lt", "{0} < {1}", Operand::Value},
    {"contains", R"({0} LIKE '%' || {1} || '%' ESCAPE '\')", Operand::Pattern},
    {"starts", R"({0} LIKE {1} || '%' ESCAPE '\')", Operand::Pattern},
    {"ends", R"({0} LIKE '%' || {1} ESCAPE '\')", Operand::Pattern},
    {"null", "{0} IS NULL", Operand::None},
    {"notnull", "{0} IS NOT NULL", Operand::None},
}};

constexpr Conditions kMySql{{
    {"eq", "{0} = {1}", Operand::Value},
    {"neq", "{0} <> {1}", Operand::Value},
    {"gt", "{0} > {1}", Operand::Value},
    {"lt", "{0} < {1}", Operand::Value},
    {"contains", "{0} LIKE CONCAT('%', {1}, '%') ESCAPE {2}", Operand::Pattern},
    {"starts", "{0} LIKE CONCAT({1}, '%') ESCAPE {2}", Operand::Pattern},
    {"ends", "{0} LIKE CONCAT('%', {1}) ESCAPE {2}", Operand::Pattern},
    {"null", "{0} IS NULL", Operand::None},
    {"notnull", "{0} IS NOT NULL", Operand::None},
}};

constexpr std::string_view kEscape = "\\";

struct FilterDialect {
  const Conditions& conditions;
  std::function<std::string(std::string_view column)> name;
  std::function<std::string()> placeholder;
  bool binds_escape = false;  // {2} is a placeholder bound to kEscape
};

Result<FilterClause> build_filter(const std::vector<FilterRule>& rules,
                                  const FilterDialect& dialect) {
  FilterClause out;
  for (const auto& rule : rules) {
    const Condition* condition = nullptr;
    for (const auto& c : dialect.conditions)
      if (c.op == rule.op) condition = &c;
    if (!condition) return fail(unknown_filter_operator(rule.op));
    std::string value, escape;
    if (condition->operand != Operand::None) {
      value = dialect.placeholder();
      out.values.push_back(condition->operand == Operand::Pattern ? like_escaped(rule.value)
                                                                  : rule.value);
    }
    if (condition->operand == Operand::Pattern && dialect.binds_escape) {
      escape = dialect.placeholder();
      out.values.emplace_back(kEscape);
    }
    out.text += " AND ";
    out.text +=
        fmt::format(fmt::runtime(condition->templ), dialect.name(rule.column), value, escape);
  }
  return out;
}

std::string question_mark() {
  return "?";
}

// A grid column in a statement: quoted, and qualified with its table when one is given.
std::string column_in(std::string_view table, std::string_view column) {
  if (table.empty()) return quote_ident(column);
  return quote_ident(table) + "." + quote_ident(column);
}

}  // namespace

std::string unknown_filter_operator(std::string_view op) {
  return fmt::format("unknown filter operator \"{}\"", op);
}

std::string like_escaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

Result<FilterClause> build_pg_filter_clause(const std::vector<FilterRule>& rules, int& counter) {
  return build_filter(rules, {kPg, [](std::string_view column) { return quote_ident(column); },
                              [&] { return fmt::format("${}", ++counter); }});
}

Result<FilterClause> build_sqlite_filter_clause(const std::vector<FilterRule>& rules,
                                                std::string_view table) {
  return build_filter(
      rules, {kSqlite, [table](std::string_view c) { return column_in(table, c); }, question_mark});
}

Result<FilterClause> build_mysql_filter_clause(const std::vector<FilterRule>& rules) {
  auto clause =
      build_filter(rules, {kMySql, [](std::string_view column) { return quote_backtick(column); },
                           question_mark, true});
  // MySQL's statements take the conditions after " WHERE ", without a "1=1" in front.
  if (clause && !clause->text.empty()) clause->text.replace(0, 5, " WHERE ");
  return clause;
}

std::string build_order_clause(const std::vector<SortRule>& rules, std::string_view table) {
  std::string keys;
  for (const auto& rule : rules) {
    std::string_view direction;
    if (rule.order == "asc" || rule.order == "ASC")
      direction = "ASC";
    else if (rule.order == "desc" || rule.order == "DESC")
      direction = "DESC";
    else
      continue;
    if (!keys.empty()) keys += ", ";
    keys += fmt::format("{} {}", column_in(table, rule.column), direction);
  }
  return keys.empty() ? std::string() : " ORDER BY " + keys;
}

namespace {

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

std::string build_mysql_order_clause(const std::vector<SortRule>& rules,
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

}  // namespace marovent::db
