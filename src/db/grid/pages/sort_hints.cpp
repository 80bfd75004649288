/*
 * Finds, for PostgreSQL, SQLite and MySQL/MariaDB, the columns a table can be sorted by through an
 * index, and a row estimate where the engine's statistics hold one. PostgreSQL answers both in one
 * statement and MySQL in two. SQLite needs a chain: sqlite_stat1 for the estimate, then the
 * table's key columns, its index list and the leading column of each index that is not partial. A
 * missing estimate leaves that field empty, whereas a failed query fails the whole call, except
 * the one on sqlite_stat1.
 */
#include "db/grid/pages/sort_hints.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "db/dialect/mysql/each_row.hpp"
#include "db/dialect/mysql/row_string.hpp"
#include "db/dialect/sql_quote.hpp"
#include "drivers/pg/pipeline.hpp"

namespace marovent::db {
namespace {

// $1 the schema, $2 the relation: its row estimate (reltuples is -1, or 0 with pages, before
// the first ANALYZE) and the first column of each index that serves an order.
constexpr std::string_view kPgSortHints = R"(
SELECT CASE WHEN c.relkind IN ('r', 'm') AND (c.reltuples > 0 OR (c.reltuples = 0 AND c.relpages = 0))
            THEN c.reltuples::int8 END,
       ARRAY(SELECT DISTINCT a.attname::text
             FROM pg_index i
             JOIN pg_class ic ON ic.oid = i.indexrelid
             JOIN pg_am am ON am.oid = ic.relam
             JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]
             WHERE i.indrelid = c.oid AND am.amname = 'btree' AND i.indisvalid
               AND i.indpred IS NULL
             ORDER BY 1)
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname = $1 AND c.relname = $2)";

// A view gives no row here, so the row callback does not run and the estimate stays empty.
constexpr std::string_view kMySqlTableRows =
    "SELECT TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
    "AND TABLE_TYPE <> 'VIEW'";
// An index on (a, b) sorts by a alone but not by b alone, hence SEQ_IN_INDEX = 1. DISTINCT is
// needed because one column may lead several indexes.
constexpr std::string_view kMySqlIndexedColumns =
    "SELECT DISTINCT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND "
    "TABLE_NAME = ? AND SEQ_IN_INDEX = 1 AND INDEX_TYPE = 'BTREE' ORDER BY COLUMN_NAME";

std::string pragma_of(std::string_view schema, std::string_view name, const std::string& argument) {
  std::string out = "PRAGMA ";
  if (!schema.empty()) out += quote_ident(schema) + ".";
  return out + std::string(name) + "(" + sql_string_literal(argument) + ")";
}

// The first number of a sqlite_stat1 "stat" text: the rows of the table or index.
std::optional<std::int64_t> leading_number(std::string_view stat) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(stat.data(), stat.data() + stat.size(), value);
  // Parsing stops at the first character that is not part of the number, so "1200 30 1" gives
  // 1200. Empty text, text that starts with no number and a value beyond 64 bits give nothing.
  if (error != std::errc() || end == stat.data()) return std::nullopt;
  return value;
}

// sqlite_stat1 exists only after ANALYZE: its absence is no failure, only no estimate.
std::optional<std::int64_t> sqlite_stat_rows(SqliteConnection& connection, std::string_view schema,
                                             const std::string& table) {
  // The sort key is 0 for a row whose idx is NULL and 1 for an index's row, so the table's own
  // entry wins and an index's entry serves when there is none.
  auto stat = connection.prepare("SELECT stat FROM " + quote_ident(schema) +
                                 ".sqlite_stat1 WHERE tbl = ?1 ORDER BY idx IS NOT NULL LIMIT 1");
  if (!stat || !stat->bind(1, std::string_view(table))) return std::nullopt;
  auto row = stat->step();
  if (!row || !*row) return std::nullopt;
  auto text = stat->column_text(0);
  return text ? leading_number(*text) : std::nullopt;
}

// Each row of a PRAGMA, or its failure.
template <class OnRow>
Result<void> each_pragma_row(SqliteConnection& connection, const std::string& sql, OnRow on_row) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  for (;;) {
    // A step has three outcomes: a failure, false after the last row, or true with the statement
    // standing on a row for on_row to read.
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return {};
    on_row(*statement);
  }
}

void add_once(std::vector<std::string>& names, std::string name) {
  if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
}

}  // namespace

Result<SortHints> pg_sort_hints(PgLive::Session& session, const std::string& schema,
                                const std::string& table) {
  const std::vector<PgParam> target{schema, table};
  const PgStatement statement[] = {{kPgSortHints, target, true}};
  auto result = session.pipelined(statement);
  if (!result) return fail(std::move(result.error()));
  const PgResult& r = result->front();
  SortHints hints;
  // A relation the catalog does not list gives no row, which yields empty hints and not an error.
  if (r.rows() < 1) return hints;
  auto estimate = r.integer(0, 0);
  if (!estimate) return fail(std::move(estimate.error()));
  auto indexed = r.text_array(0, 1);
  if (!indexed) return fail(std::move(indexed.error()));
  hints.estimated_rows = *estimate;
  hints.indexed_columns = indexed->value_or(std::vector<std::string>());
  return hints;
}

Result<SortHints> sqlite_sort_hints(SqliteConnection& connection, std::string_view schema,
                                    const std::string& table) {
  SortHints hints;
  hints.estimated_rows = sqlite_stat_rows(connection, schema, table);
  // The rowid's alias: the one key column, declared INTEGER, of a table with a rowid (a WITHOUT
  // ROWID table lists its key as an index instead).
  std::vector<std::pair<std::string, std::string>> key;  // name, declared type
  auto columns = each_pragma_row(
      connection, pragma_of(schema, "table_info", table), [&](const SqliteStatement& row) {
        // Field 5 of table_info is the column's place in the primary key, counted from 1, and 0
        // outside it. A key of two columns thus leaves two entries, which rules out a rowid alias
        // below.
        if (row.column_int64(5) == 0) return;
        key.emplace_back(row.column_text(1).value_or(""), row.column_text(2).value_or(""));
      });
  if (!columns) return fail(std::move(columns.error()));
  std::vector<std::string> indexes;
  bool without_rowid_key = false;
  auto listed = each_pragma_row(connection, pragma_of(schema, "index_list", table),
                                [&](const SqliteStatement& row) {
                                  auto name = row.column_text(1);
                                  // Field 3 is the index's origin, "pk" when it was made for the
                                  // primary key, and field 4 is 1 for a partial index. A rowid
                                  // alias has no such index. Where there is one, its leading
                                  // column is still found through the index loop.
                                  if (row.column_text(3) == "pk") without_rowid_key = true;
                                  if (name && row.column_int64(4) == 0) indexes.push_back(*name);
                                });
  if (!listed) return fail(std::move(listed.error()));
  auto upper = [](std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
  };
  // SQLite makes an alias only of the exact type name INTEGER, in any letter case: "integer"
  // passes, "INT" does not.
  if (key.size() == 1 && upper(key.front().second) == "INTEGER" && !without_rowid_key)
    add_once(hints.indexed_columns, key.front().first);
  for (const auto& index : indexes) {
    auto first = each_pragma_row(connection, pragma_of(schema, "index_info", index),
                                 [&](const SqliteStatement& row) {
                                   // An expression or the rowid has no column name.
                                   auto name = row.column_text(2);
                                   // Field 0 is the column's rank in the index, from 0. An index
                                   // on (lower(a), b) adds nothing: its first entry has no name,
                                   // and b has rank 1.
                                   if (row.column_int64(0) == 0 && name)
                                     add_once(hints.indexed_columns, *name);
                                 });
    if (!first) return fail(std::move(first.error()));
  }
  // Names arrive with the key first and then in index order; sorting makes the list independent of
  // that, as ORDER BY does for the other engines.
  std::ranges::sort(hints.indexed_columns);
  return hints;
}

Result<SortHints> mysql_sort_hints(MySqlLive& live, const std::string& schema,
                                   const std::string& table) {
  SortHints hints;
  auto rows =
      mysql_each_row(live, kMySqlTableRows, {schema, table}, [&](const MySqlStatement& row) {
        auto text = mysql_row_optional_string(row, 0);
        // A NULL TABLE_ROWS leaves the estimate empty.
        if (text) hints.estimated_rows = leading_number(*text);
      });
  if (!rows) return fail(std::move(rows.error()));
  auto indexed =
      mysql_each_row(live, kMySqlIndexedColumns, {schema, table}, [&](const MySqlStatement& row) {
        // A plain append is enough, since the query already returns distinct names in order.
        hints.indexed_columns.push_back(mysql_row_string(row, 0));
      });
  if (!indexed) return fail(std::move(indexed.error()));
  return hints;
}

}  // namespace marovent::db
