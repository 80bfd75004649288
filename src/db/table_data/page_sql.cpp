/*
 * Writes a table page's SELECT in two parts: a head from one of the two select builders, and a
 * tail from page_tail with the offset that page_offset worked out. One type list decides both
 * which PostgreSQL columns pg_select_item casts and which ones pg_page_shows_text reports as text,
 * so selecting and comparing stay in step when the list changes.
 */
#include "db/table_data/page_sql.hpp"

#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/sql_quote.hpp"

namespace marovent::db {
namespace {

// Entries must be in lower case, since the lookup lowers only the name it is given. The match is
// on the whole name, so "varchar(20)", "text[]" and "numeric" are not native. When an entry is
// removed, the size must drop too: a slot left over holds an empty name, which would make an empty
// type native.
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

bool is_native_select_type(std::string_view data_type) {
  std::string lower = lower_ascii(data_type);
  for (auto native : kNativeSelectTypes)
    if (native == lower) return true;
  return false;
}

// A uuid column id becomes "id" and a numeric column price becomes "price"::text. PostgreSQL still
// names the cast result price, so the column headings do not change.
std::string pg_select_item(std::string_view column, std::string_view data_type) {
  std::string item = db::quote_ident(column);
  if (!is_native_select_type(data_type)) item += "::text";
  return item;
}

bool pg_page_shows_text(std::string_view data_type) {
  std::string lower = lower_ascii(data_type);
  // The two document types are native, so they are selected without a cast, yet their value is
  // shown as text: numeric and jsonb give true, int4 gives false.
  return !is_native_select_type(lower) || lower == "json" || lower == "jsonb";
}

std::string build_pg_select_from_items(std::string_view schema, std::string_view table,
                                       const std::vector<std::string>& items,
                                       PgRowLocator locator) {
  std::vector<std::string> all = items;
  // The hidden cells go last so that the visible items keep their positions. A ctid is unique only
  // within one table, which is why rows from several tables need tableoid beside it.
  if (locator != PgRowLocator::None) all.emplace_back("ctid::text");
  if (locator == PgRowLocator::TableAndPosition) all.emplace_back("tableoid::text");
  return fmt::format("SELECT {} FROM {}.{}", fmt::join(all, ", "), db::quote_ident(schema),
                     db::quote_ident(table));
}

std::string build_sqlite_data_select(std::string_view schema, std::string_view table,
                                     const std::vector<std::string>& columns, bool with_locator) {
  std::vector<std::string> items;
  items.reserve(columns.size() + 1);
  for (const auto& column : columns) items.push_back(db::quote_ident(column));
  // A WITHOUT ROWID table has no such column and the statement would fail on it, so the caller
  // must ask for the locator only where one exists.
  if (with_locator) items.emplace_back("rowid");
  return fmt::format("SELECT {} FROM {}.{}", fmt::join(items, ", "), db::quote_ident(schema),
                     db::quote_ident(table));
}

// Page 3 with size 50 gives before = 2 and offset = 100. The range tests stand first, and the
// built-ins return true on overflow, so a wrapped offset is never returned.
Result<std::int64_t> page_offset(std::int64_t page, std::int64_t page_size) {
  std::int64_t before = 0, offset = 0;
  // Pages count from 1; one rule for every engine rather than each reading page 0 its own way.
  if (page < 1 || page_size < 0 || __builtin_sub_overflow(page, 1, &before) ||
      __builtin_mul_overflow(before, page_size, &offset))
    return fail(fmt::format("page {} with page size {} is out of range", page, page_size));
  return offset;
}

std::string page_tail(const std::string& filter, const std::string& order, std::int64_t page_size,
                      std::int64_t offset) {
  // The constant condition keeps the clause valid when the filter is empty. Nothing is put between
  // it and the filter, so a filter must bring its own leading " AND ".
  return fmt::format(" WHERE 1=1{} {} LIMIT {} OFFSET {}", filter, order, page_size, offset);
}

}  // namespace marovent::db
