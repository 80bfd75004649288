/*
 * Reads the whole value of one cell, in a row found by its key, from PostgreSQL, SQLite or MySQL.
 * Each reader turns the key into a condition with its values, binds them, selects the single
 * column and accepts the answer only if exactly one row matched. The first step that fails ends
 * the read; errors from the PostgreSQL and MySQL drivers pass through sanitize_error on the way
 * out.
 */
#include "db/grid/pages/cell_value.hpp"

#include <sqlite3.h>

#include <algorithm>

#include <fmt/format.h>

#include "db/dialect/mysql/qualified.hpp"
#include "db/dialect/sql_quote.hpp"
#include "db/grid/changes/statements.hpp"
#include "db/grid/changes/values.hpp"
#include "db/grid/pages/page_columns.hpp"
#include "db/grid/pages/page_sql.hpp"
#include "db/live/cells/mysql_cells.hpp"
#include "db/live/cells/pg_cells.hpp"
#include "db/live/cells/sqlite_cells.hpp"
#include "drivers/common/error_text.hpp"

namespace marovent::db {
namespace {

using statement_detail::Dialect;

// The key's members in the order an update's condition lists them; none is refused.
Result<JsonPairs> key_pairs(const Json& key) {
  // An empty object would leave the WHERE clause without a condition, and anything but an object
  // has no column names to offer.
  if (!key.is_object() || key.empty()) return fail(kCellNoKey);
  JsonPairs pairs;
  for (const auto& [name, value] : key.items()) pairs.emplace_back(name, value);
  // Sorted by column name, so the same key gives the same SQL whatever order its members came in;
  // each value moves along with its name.
  std::ranges::sort(pairs, {}, &JsonPairs::value_type::first);
  return pairs;
}

// "{column} = {placeholder} AND …" and its values.
struct KeyCondition {
  // The nth placeholder in the text belongs to the nth value, so the values must be bound in list
  // order.
  std::string text;
  std::vector<Json> values;
};

Result<KeyCondition> key_condition(Dialect dialect, const Json& key) {
  auto pairs = key_pairs(key);
  if (!pairs) return fail(std::move(pairs.error()));
  KeyCondition out;
  out.text = statement_detail::items(dialect, *pairs, " AND ", out.values);
  return out;
}

// Two rows are asked for, so that a key finding several is told rather than one of them shown.
constexpr const char* kAtMostTwo = " LIMIT 2";

// LIMIT 2 keeps the count at 0, 1 or 2, which is enough to tell a missing row from an ambiguous
// key.
Result<void> one_row(std::size_t rows) {
  if (rows == 0) return fail(kCellRowGone);
  if (rows > 1) return fail(kCellRowAmbiguous);
  return {};
}

}  // namespace

Result<Json> pg_cell_value(PgLive::Session& session, const CellRequest& req) {
  auto where = key_condition(Dialect::Pg, req.key);
  if (!where) return fail(std::move(where.error()));
  std::vector<PgParam> params;
  for (const auto& value : where->values) params.push_back(pg_box_value(value));
  // Cast as the page casts the column, so the value is the page's own, whole.
  auto statement_for = [&](const PgPageShape& shape) -> Result<std::vector<std::string>> {
    // A column the shape does not list is selected by its plain quoted name, which leaves it to
    // the server to accept or refuse it.
    auto column = std::ranges::find(shape.columns, req.column, &ColumnInfo::name);
    std::string item = column == shape.columns.end()
                           ? quote_ident(req.column)
                           : pg_select_item(column->name, column->data_type);
    return std::vector<std::string>{fmt::format("SELECT {} FROM {}.{} WHERE {}{}", item,
                                                quote_ident(req.schema), quote_ident(req.table),
                                                where->text, kAtMostTwo)};
  };
  auto ran = pg_run_shaped(session, req.schema, req.table, params, statement_for);
  if (!ran) return fail(sanitize_error(ran.error()));
  // Only one statement was supplied, so the last result holds its rows. The pointer is borrowed
  // from `ran`, which must stay alive until the cell is decoded.
  const PGresult* rows = ran->results.back().get();
  // Checked before decoding, because without a match there is no row 0 to read.
  if (auto found = one_row(static_cast<std::size_t>(PQntuples(rows))); !found)
    return fail(std::move(found.error()));
  PgCellDecoders decoders(rows, pg_session_type_names(session));
  return pg_value_to_json(rows, decoders, 0, 0);
}

Result<Json> sqlite_cell_value(SqliteConnection& connection, const CellRequest& req) {
  auto where = key_condition(Dialect::Sqlite, req.key);
  if (!where) return fail(std::move(where.error()));
  auto statement = connection.prepare(fmt::format("SELECT {} FROM {}.{} WHERE {}{}",
                                                  quote_ident(req.column), quote_ident(req.schema),
                                                  quote_ident(req.table), where->text, kAtMostTwo));
  if (!statement) return fail(std::move(statement.error()));
  for (std::size_t i = 0; i < where->values.size(); ++i) {
    // SQLite numbers parameters from 1, while the list starts at 0.
    auto bound = bind_sqlite_value(*statement, static_cast<int>(i + 1),
                                   json_to_sqlite_value(where->values[i]));
    if (!bound) return fail(std::move(bound.error()));
  }
  Json value;
  std::size_t rows = 0;
  // Steps until SQLite reports no more rows. The break skips the increment, so `rows` ends as the
  // exact number of rows seen.
  for (;; ++rows) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) break;
    // Converted while the statement still stands on the first row, since the next step invalidates
    // its column data.
    if (rows == 0) value = sqlite_value_to_json(*statement, 0);
  }
  // A second row turns the read into an error, and the value already taken from the first is
  // dropped.
  if (auto found = one_row(rows); !found) return fail(std::move(found.error()));
  return value;
}

Result<Json> mysql_cell_value(MySqlLive& live, const CellRequest& req) {
  auto where = key_condition(Dialect::MySql, req.key);
  if (!where) return fail(std::move(where.error()));
  // Acquired after the key check, so an unusable key takes no connection. Declared before the
  // statement, the lease is also released after it, which keeps the connection held while rows are
  // fetched.
  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  // The "?" marks carry no numbers, so the values go in the order `key_condition` collected them.
  auto statement = mysql_run(lease->get(),
                             fmt::format("SELECT {} FROM {} WHERE {}{}", quote_backtick(req.column),
                                         qualified(req.schema, req.table), where->text, kAtMostTwo),
                             bind_mysql_params(where->values));
  if (!statement) return fail(sanitize_error(statement.error()));
  Json value;
  std::size_t rows = 0;
  for (;; ++rows) {
    auto more = statement->fetch();
    if (!more) return fail(sanitize_error(more.error()));
    if (!*more) break;
    // Only the first row is converted; a second is fetched just to be counted.
    if (rows == 0) value = mysql_cell_to_json(*statement, 0);
  }
  if (auto found = one_row(rows); !found) return fail(std::move(found.error()));
  return value;
}

}  // namespace marovent::db
