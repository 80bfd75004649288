#include "db/table_data/page_sql.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/sql_quote.hpp"

namespace marovent::db {
namespace {

// The condition of one operator for column `q`, and whether it binds the rule's value.
struct PgCondition {
  std::string_view op;
  std::string_view templ;  // {0} the column, {1} the placeholder number
};

constexpr std::array<PgCondition, 9> kPgConditions{{
    {"eq", "{0}::text = ${1}"},
    {"neq", "{0}::text != ${1}"},
    {"gt", "{0}::numeric > ${1}::numeric"},
    {"lt", "{0}::numeric < ${1}::numeric"},
    {"contains", "{0}::text ILIKE '%' || ${1} || '%'"},
    {"starts", "{0}::text ILIKE ${1} || '%'"},
    {"ends", "{0}::text ILIKE '%' || ${1}"},
    {"null", "{0} IS NULL"},
    {"notnull", "{0} IS NOT NULL"},
}};

constexpr std::array<PgCondition, 9> kSqliteConditions{{
    {"eq", "{0} = ?"},
    {"neq", "{0} != ?"},
    {"gt", "CAST({0} AS REAL) > CAST(? AS REAL)"},
    {"lt", "CAST({0} AS REAL) < CAST(? AS REAL)"},
    {"contains", "{0} LIKE '%' || ? || '%'"},
    {"starts", "{0} LIKE ? || '%'"},
    {"ends", "{0} LIKE '%' || ?"},
    {"null", "{0} IS NULL"},
    {"notnull", "{0} IS NOT NULL"},
}};

bool binds_value(std::string_view op) {
  return op != "null" && op != "notnull";
}

template <std::size_t N>
std::optional<std::string_view> condition_of(const std::array<PgCondition, N>& table,
                                             std::string_view op) {
  for (const auto& c : table)
    if (c.op == op) return c.templ;
  return std::nullopt;
}

// A grid column in a statement: quoted, and on SQLite also qualified with its table, since
// SQLite reads a bare double-quoted name that is no column as a string literal.
struct ColumnName {
  std::string_view table;  // empty on PostgreSQL

  std::string operator()(std::string_view column) const {
    if (table.empty()) return db::quote_ident(column);
    return db::quote_ident(table) + "." + db::quote_ident(column);
  }
};

// Both engines drop a rule whose column is unsafe or whose operator is unknown.
template <class Placeholder>
FilterClause build_filter(const std::vector<FilterRule>& rules,
                          const std::array<PgCondition, 9>& table, ColumnName name,
                          Placeholder next) {
  FilterClause out;
  for (const auto& rule : rules) {
    auto templ = condition_of(table, rule.op);
    if (!templ || !is_safe_identifier(rule.column)) continue;
    std::string column = name(rule.column);
    int number = 0;
    if (binds_value(rule.op)) {
      number = next();
      out.values.push_back(rule.value);
    }
    out.text += " AND ";
    out.text += fmt::format(fmt::runtime(*templ), column, number);
  }
  return out;
}

constexpr std::array<std::string_view, 27> kNativeSelectTypes{"uuid",
                                                              "text",
                                                              "varchar",
                                                              "char",
                                                              "bpchar",
                                                              "name",
                                                              "int2",
                                                              "int4",
                                                              "int8",
                                                              "smallint",
                                                              "integer",
                                                              "bigint",
                                                              "float4",
                                                              "float8",
                                                              "real",
                                                              "double precision",
                                                              "bool",
                                                              "boolean",
                                                              "date",
                                                              "time",
                                                              "timestamp",
                                                              "timestamptz",
                                                              "json",
                                                              "jsonb",
                                                              "timestamp without time zone",
                                                              "timestamp with time zone",
                                                              "time without time zone"};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

bool is_safe_identifier(std::string_view name) {
  if (name.empty()) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;  // not UTF-8
    if (c == '_') continue;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) continue;
    if (U_GET_GC_MASK(c) & U_GC_N_MASK) continue;
    return false;
  }
  return true;
}

FilterClause build_pg_filter_clause(const std::vector<FilterRule>& rules, int& counter) {
  return build_filter(rules, kPgConditions, ColumnName{}, [&] { return ++counter; });
}

FilterClause build_sqlite_filter_clause(const std::vector<FilterRule>& rules,
                                        std::string_view table) {
  return build_filter(rules, kSqliteConditions, ColumnName{table}, [] { return 0; });
}

namespace {

std::string order_clause(const std::vector<SortRule>& rules, ColumnName name) {
  std::string keys;
  for (const auto& rule : rules) {
    if (!is_safe_identifier(rule.column)) continue;
    std::string_view direction;
    if (rule.order == "asc" || rule.order == "ASC")
      direction = "ASC";
    else if (rule.order == "desc" || rule.order == "DESC")
      direction = "DESC";
    else
      continue;
    if (!keys.empty()) keys += ", ";
    keys += fmt::format("{} {}", name(rule.column), direction);
  }
  return keys.empty() ? std::string() : " ORDER BY " + keys;
}

}  // namespace

std::string build_order_clause(const std::vector<SortRule>& rules) {
  return order_clause(rules, ColumnName{});
}

std::string build_sqlite_order_clause(const std::vector<SortRule>& rules, std::string_view table) {
  return order_clause(rules, ColumnName{table});
}

std::string build_table_order_clause(const std::vector<SortRule>& rules, std::string_view table) {
  return order_clause(rules, ColumnName{table});
}

std::string sqlite_column_of(std::string_view table, std::string_view column) {
  return ColumnName{table}(column);
}

bool is_native_select_type(std::string_view data_type) {
  std::string lower = lower_ascii(data_type);
  for (auto native : kNativeSelectTypes)
    if (native == lower) return true;
  return false;
}

std::string pg_select_item(std::string_view column, std::string_view data_type) {
  std::string item = db::quote_ident(column);
  if (!is_native_select_type(data_type)) item += "::text";
  return item;
}

std::string build_pg_select_from_items(std::string_view schema, std::string_view table,
                                       const std::vector<std::string>& items, bool with_locator) {
  std::string out = "SELECT " + fmt::format("{}", fmt::join(items, ", "));
  if (with_locator) out += ", ctid::text";
  out += " FROM " + db::quote_ident(schema) + "." + db::quote_ident(table);
  return out;
}

std::string build_sqlite_data_select(std::string_view table,
                                     const std::vector<std::string>& columns, bool with_locator) {
  std::vector<std::string> items;
  items.reserve(columns.size() + 1);
  for (const auto& column : columns) items.push_back(db::quote_ident(column));
  if (with_locator) items.emplace_back("rowid");
  return fmt::format("SELECT {} FROM {}", fmt::join(items, ", "), db::quote_ident(table));
}

Result<std::int64_t> page_offset(std::int64_t page, std::int64_t page_size) {
  std::int64_t before = 0, offset = 0;
  // Pages count from 1; one rule for every engine rather than each reading page 0 its own way.
  if (page < 1 || __builtin_sub_overflow(page, 1, &before) ||
      __builtin_mul_overflow(before, page_size, &offset))
    return fail(fmt::format("page {} with page size {} is out of range", page, page_size));
  return offset;
}

std::string page_tail(const std::string& filter, const std::string& order, std::int64_t page_size,
                      std::int64_t offset) {
  return fmt::format(" WHERE 1=1{} {} LIMIT {} OFFSET {}", filter, order, page_size, offset);
}

}  // namespace marovent::db
