/*
 * Builds the text of PostgreSQL and SQLite page statements. For PostgreSQL a column's type name
 * decides whether it is read as it is, cast to text or cut to a prefix with its length, and the
 * select records at which result positions each column lands. The page number becomes a checked
 * offset, which goes with the filter and order into the tail that ends a statement. Filters are
 * expected in the " AND …" form, which the tail and the SQLite count each turn into a WHERE.
 */
#include "db/grid/pages/page_sql.hpp"

#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "util/ascii.hpp"

namespace marovent::db {
namespace {

// Matched whole and in lower case: "varchar" is found, but "varchar(20)" and "numeric" are not, so
// those are cast to text.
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

}  // namespace

bool is_native_select_type(std::string_view data_type) {
  std::string lower = ascii_lower(data_type);
  for (auto native : kNativeSelectTypes)
    if (native == lower) return true;
  return false;
}

std::string pg_select_item(std::string_view column, std::string_view data_type) {
  std::string item = db::quote_ident(column);
  if (!is_native_select_type(data_type)) item += "::text";
  return item;
}

// json and jsonb are selected without a cast but still count as text here, which is what makes
// pg_cut_of cut them.
bool pg_page_shows_text(std::string_view data_type) {
  std::string lower = ascii_lower(data_type);
  return !is_native_select_type(lower) || lower == "json" || lower == "jsonb";
}

// The items are spliced in as they stand, so the caller quotes them. The locator's casts keep the
// names ctid and tableoid, by which outer levels can read them.
std::string build_pg_select_from_items(std::string_view schema, std::string_view table,
                                       const std::vector<std::string>& items,
                                       PgRowLocator locator) {
  std::vector<std::string> all = items;
  if (locator != PgRowLocator::None) all.emplace_back("ctid::text");
  if (locator == PgRowLocator::TableAndPosition) all.emplace_back("tableoid::text");
  return fmt::format("SELECT {} FROM {}.{}", fmt::join(all, ", "), db::quote_ident(schema),
                     db::quote_ident(table));
}

namespace {

// How the page's statement reads a column whose values the server cuts.
enum class PgCut {
  None,    // a value of a fixed or short size, as it is
  Text,    // a stored text, of which left() reads only the first part
  AsText,  // a document or a cast value, cast to text once
  Bytes,   // bytea, whose text the first bytes' text begins, and whose length is known from them
};

// The most entries of a select list the server takes.
constexpr int kPgMaxResultFields = 1664;

// text and bytea are tested first, since bytea is not a native type and would otherwise end as
// AsText. So int4 and varchar give None, jsonb and numeric AsText.
PgCut pg_cut_of(std::string_view data_type) {
  std::string lower = ascii_lower(data_type);
  if (lower == "text") return PgCut::Text;
  if (lower == "bytea") return PgCut::Bytes;
  if (pg_page_shows_text(lower)) return PgCut::AsText;
  return PgCut::None;
}

}  // namespace

// For an int4 column, a text column and the Position locator, the fields are {0}, {1, 2} and {3}:
// a cut column takes two places, its prefix and its full length.
std::optional<PgPageSelect> build_pg_page_select(std::string_view schema, std::string_view table,
                                                 const std::vector<ColumnInfo>& columns,
                                                 PgRowLocator locator, std::string_view tail,
                                                 std::size_t prefix_chars) {
  // Three levels: the rows, chosen by the table's own columns; their values cast to text, each
  // once (the offset keeps the server from merging the levels, which would cast before the
  // limit or twice); each long value's prefix and length.
  std::vector<std::string> rows, cast, out;
  PgPageSelect select;
  int field = 0;
  for (const auto& column : columns) {
    std::string name = db::quote_ident(column.name);
    std::string value = "p." + name;
    rows.push_back(name);
    PgCut cut = pg_cut_of(column.data_type);
    // The alias keeps the column's own name, by which the outermost level reads it as p.name.
    cast.push_back(cut == PgCut::AsText ? fmt::format("r.{0}::text AS {0}", name) : "r." + name);
    switch (cut) {
      case PgCut::None:
        out.push_back(value);
        select.fields.push_back({field++});
        // Skips the two-field bookkeeping after the switch, which the cut cases reach by break.
        continue;
      case PgCut::Text:
      case PgCut::AsText:
        // The prefix counts characters but the length counts the whole value's bytes: in UTF8,
        // "éàü!" with a prefix of 3 gives "éàü" and 7. A NULL gives NULL in both.
        out.push_back(fmt::format("pg_catalog.left({0}, {1}), pg_catalog.octet_length({0})", value,
                                  prefix_chars));
        break;
      case PgCut::Bytes:
        // Hex text is "\x" and two digits a byte, so 5 bytes make 12 characters without converting
        // the value. The escape format's length depends on the bytes, so there the whole value is
        // converted to be measured.
        out.push_back(fmt::format(
            "pg_catalog.substring({0}, 1, {1})::text, CASE WHEN "
            "pg_catalog.current_setting('bytea_output') = 'hex' THEN 2 + 2 * "
            "pg_catalog.octet_length({0})::int8 ELSE pg_catalog.octet_length({0}::text) END",
            value, prefix_chars));
        break;
    }
    select.fields.push_back({field, field + 1});
    field += 2;
  }
  // Same order as build_pg_select_from_items: None adds nothing, Position stops after ctid, and
  // TableAndPosition takes both. They are already text from the innermost level.
  for (std::string_view locator_column : {"ctid", "tableoid"}) {
    if (locator == PgRowLocator::None) break;
    cast.push_back(fmt::format("r.{}", locator_column));
    out.push_back(fmt::format("p.{}", locator_column));
    select.fields.push_back({field++});
    if (locator == PgRowLocator::Position) break;
  }
  // Counts result fields, not columns: 832 text columns fill the 1664 places exactly, and a
  // locator on top of them gives nullopt.
  if (field > kPgMaxResultFields) return std::nullopt;
  // The tail sits in the innermost level, so filter, order and limit apply before any cast; the
  // outer levels have no ORDER BY of their own.
  select.sql = fmt::format("SELECT {} FROM (SELECT {} FROM ({}{}) AS r OFFSET 0) AS p",
                           fmt::join(out, ", "), fmt::join(cast, ", "),
                           build_pg_select_from_items(schema, table, rows, locator), tail);
  return select;
}

// left() and octet_length() work in the server's encoding: "é" is one byte in LATIN1 but two in
// UTF8. The name is compared exactly, so "utf8" gives false.
bool pg_server_cuts_as_page(std::string_view server_encoding) {
  return server_encoding == "UTF8" || server_encoding == "SQL_ASCII";
}

std::string build_sqlite_data_select(std::string_view schema, std::string_view table,
                                     const std::vector<std::string>& columns, bool with_locator) {
  std::vector<std::string> items;
  items.reserve(columns.size() + 1);
  for (const auto& column : columns) items.push_back(db::quote_ident(column));
  // Comes after the columns. A WITHOUT ROWID table has no rowid, so with_locator must be false for
  // one.
  if (with_locator) items.emplace_back("rowid");
  return fmt::format("SELECT {} FROM {}.{}", fmt::join(items, ", "), db::quote_ident(schema),
                     db::quote_ident(table));
}

Result<std::int64_t> page_offset(std::int64_t page, std::int64_t page_size) {
  std::int64_t before = 0, offset = 0;
  // Pages count from 1; one rule for every engine rather than each reading page 0 its own way.
  if (page < 1 || page_size < 0 || __builtin_sub_overflow(page, 1, &before) ||
      __builtin_mul_overflow(before, page_size, &offset))
    return fail(fmt::format("page {} with page size {} is out of range", page, page_size));
  return offset;
}

std::string build_sqlite_count(std::string_view schema, std::string_view table,
                               std::string_view filter) {
  std::string sql = "SELECT COUNT(*) FROM " + quote_ident(schema) + "." + quote_ident(table);
  constexpr std::string_view kAnd = " AND ";
  // The leading " AND " gives way to " WHERE "; an empty filter counts the whole table.
  if (filter.starts_with(kAnd)) sql += " WHERE " + std::string(filter.substr(kAnd.size()));
  return sql;
}

std::string page_tail(const std::string& filter, const std::string& order, std::int64_t page_size,
                      std::int64_t offset) {
  // "1=1" lets the filter's " AND …" follow directly and keeps the WHERE valid when there is none.
  // The limit and offset are written in as numbers, so only the filter's values remain to be
  // bound.
  return fmt::format(" WHERE 1=1{} {} LIMIT {} OFFSET {}", filter, order, page_size, offset);
}

}  // namespace marovent::db
