#include "db/grid/pages/page_columns.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "db/dialect/mysql/catalog_queries.hpp"
#include "db/dialect/mysql/each_row.hpp"
#include "db/dialect/mysql/generated.hpp"
#include "db/dialect/mysql/row_string.hpp"
#include "db/dialect/sql_quote.hpp"
#include "db/schema/inspection/pg_grid_columns_query.hpp"
#include "db/schema/inspection/pg_row_reader.hpp"
#include "drivers/pg/pipeline.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {
namespace {

using ForeignKeysByColumn = std::map<std::string, std::pair<std::string, std::string>>;

// "PRAGMA name", or "PRAGMA "schema".name" when a schema is given.
std::string sqlite_pragma(std::string_view schema, std::string_view name) {
  std::string out = "PRAGMA ";
  if (!schema.empty()) out += db::quote_ident(schema) + ".";
  out += name;
  return out;
}

// PRAGMA foreign_key_list: (from, table, to) of fields 3, 2 and 4, a later row for the same
// column replacing an earlier one. One that cannot be prepared gives no keys.
Result<ForeignKeysByColumn> sqlite_foreign_keys(db::SqliteConnection& connection,
                                                std::string_view schema, const std::string& table) {
  ForeignKeysByColumn keys;
  auto statement = connection.prepare(sqlite_pragma(schema, "foreign_key_list") + "(" +
                                      db::sql_string_literal(table) + ")");
  if (!statement) return keys;
  for (;;) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return keys;
    auto from = statement->column_text(3);
    auto to_table = statement->column_text(2);
    auto to_column = statement->column_text(4);
    if (!from || !to_table || !to_column) continue;
    keys.insert_or_assign(*from, std::pair(*to_table, *to_column));
  }
}

// The shapes of the relations a session read last, by schema and name.
class PgShapeGuesses {
 public:
  const PgPageShape* find(const std::string& schema, const std::string& table) const {
    auto found = shapes_.find({schema, table});
    return found == shapes_.end() ? nullptr : &found->second;
  }
  void remember(const std::string& schema, const std::string& table, const PgPageShape& shape) {
    if (shapes_.size() >= kKept && !find(schema, table)) shapes_.clear();
    shapes_.insert_or_assign({schema, table}, shape);
  }

 private:
  static constexpr std::size_t kKept = 32;
  std::map<std::pair<std::string, std::string>, PgPageShape> shapes_;
};

// The catalog statement; `target` holds the schema and the table.
db::PgStatement pg_page_shape_statement(const std::vector<db::PgParam>& target) {
  return {db::pg_grid_columns_query(), target, true};
}

// Nothing when the statement found no column, which leaves the relation's kind unknown.
Result<std::optional<PgPageShape>> pg_read_page_shape(const db::PgResult& result) {
  struct Row {
    std::int64_t attnum;
    std::optional<std::string> foreign_key;
    ColumnInfo column;
  };
  bool is_view = false, has_children = false;
  auto rows = db::pg_map_rows(result, [&](db::PgRowReader& r) {
    Row row{r.integer(0), r.optional_text(9), {}};
    ColumnInfo& c = row.column;
    c.name = r.text(1);
    c.data_type = r.text(2);
    c.is_nullable = !r.boolean(3);
    c.is_pk = r.boolean(4);
    c.default_value = r.optional_text(5);
    c.is_generated = !r.optional_text(6).value_or("").empty();
    bool identity_always = r.optional_text(7) == "a";
    is_view = r.boolean(8);
    has_children = r.boolean(12);
    c.editable = !(c.is_generated || c.is_pk || identity_always || is_view);
    if (row.foreign_key) {
      c.is_fk = true;
      c.fk_ref = {r.optional_text(10).value_or(""), r.optional_text(11).value_or("")};
    }
    return row;
  });
  if (!rows) return fail(std::move(rows.error()));
  if (rows->empty()) return std::optional<PgPageShape>();
  // In the table's order; of a column's foreign keys, the one whose name sorts first (bytes,
  // as the catalog's name type sorts).
  std::ranges::sort(*rows, [](const Row& a, const Row& b) {
    return std::tie(a.attnum, a.foreign_key) < std::tie(b.attnum, b.foreign_key);
  });
  PgPageShape shape{{}, is_view, has_children};
  for (std::size_t i = 0; i < rows->size(); ++i)
    if (i == 0 || (*rows)[i].attnum != (*rows)[i - 1].attnum)
      shape.columns.push_back(std::move((*rows)[i].column));
  return std::optional<PgPageShape>(std::move(shape));
}

}  // namespace

Result<PgPageShape> pg_page_shape(db::PgLive::Session& session, const std::string& schema,
                                  const std::string& table) {
  const std::vector<db::PgParam> target{schema, table};
  const db::PgStatement statement[] = {pg_page_shape_statement(target)};
  auto result = session.pipelined(statement);
  if (!result) return fail(std::move(result.error()));
  auto shape = pg_read_page_shape(result->front());
  if (!shape) return fail(std::move(shape.error()));
  if (*shape) return std::move(**shape);
  // No column to tell the relation's kind by: a view of none, or no relation at all.
  const db::PgStatement view_test[] = {{db::pg_view_test_query(), target, true}};
  auto is_view = session.pipelined(view_test);
  if (!is_view) return fail(std::move(is_view.error()));
  auto flag = is_view->front().boolean(0, 0);
  if (!flag) return fail(std::move(flag.error()));
  return PgPageShape{{}, flag->value_or(false)};
}

Result<PgShapedRun> pg_run_shaped(db::PgLive::Session& session, const std::string& schema,
                                  const std::string& table, const std::vector<db::PgParam>& params,
                                  const PgShapedTexts& texts_for) {
  const std::vector<db::PgParam> target{schema, table};
  auto run = [&](const std::vector<std::string>& texts, bool shape_first) {
    std::vector<db::PgStatement> statements;
    if (shape_first) statements.push_back(pg_page_shape_statement(target));
    for (const auto& text : texts) statements.push_back({text, params});
    return session.pipelined(statements);
  };
  auto& guesses = session.memo<PgShapeGuesses>();
  std::optional<PgPageShape> shape;
  if (const PgPageShape* guess = guesses.find(schema, table)) {
    auto texts = texts_for(*guess);
    if (!texts) return fail(std::move(texts.error()));
    auto ran = run(*texts, true);
    // In the user's transaction block a failure has aborted it, and nothing more could run
    // there to tell a stale guess from a true failure: that failure is the one to report.
    if (!ran && PQtransactionStatus(session.conn()) == PQTRANS_INERROR)
      return fail(std::move(ran.error()));
    if (ran) {
      auto read = pg_read_page_shape(ran->front());
      if (!read) return fail(std::move(read.error()));
      // A relation without columns is read the plain way, which tells its kind.
      if (*read && **read == *guess) {
        ran->erase(ran->begin());
        return PgShapedRun{std::move(**read), std::move(*ran)};
      }
      if (*read) shape = std::move(**read);
    }
  }
  if (!shape) {
    auto read = pg_page_shape(session, schema, table);
    if (!read) return fail(std::move(read.error()));
    shape = std::move(*read);
  }
  guesses.remember(schema, table, *shape);
  auto texts = texts_for(*shape);
  if (!texts) return fail(std::move(texts.error()));
  auto ran = run(*texts, false);
  if (!ran) return fail(std::move(ran.error()));
  return PgShapedRun{std::move(*shape), std::move(*ran)};
}

Result<std::vector<ColumnInfo>> sqlite_page_columns(db::SqliteConnection& connection,
                                                    std::string_view schema,
                                                    const std::string& table, bool is_view) {
  // table_xinfo rather than table_info, which leaves generated columns out although "*" and
  // the page select them. Its last field tells a generated column (2 virtual, 3 stored) from a
  // plain one (0) and a virtual table's hidden one (1), which "*" leaves out too.
  auto statement = connection.prepare(sqlite_pragma(schema, "table_xinfo") + "(" +
                                      db::sql_string_literal(table) + ")");
  if (!statement) return fail(std::move(statement.error()));
  constexpr std::int64_t kVirtualTableHidden = 1;
  std::vector<ColumnInfo> columns;
  for (;;) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) break;
    auto name = statement->column_text(1);
    auto type = statement->column_text(2);
    bool numbers = statement->column_type(3) == SQLITE_INTEGER &&
                   statement->column_type(5) == SQLITE_INTEGER &&
                   statement->column_type(6) == SQLITE_INTEGER;
    bool default_readable = statement->is_null(4) || statement->column_text(4);
    if (!name || !type || !numbers || !default_readable) continue;  // not a readable row
    auto hidden = statement->column_int64(6);
    if (hidden == kVirtualTableHidden) continue;
    ColumnInfo c;
    c.name = *name;
    c.data_type = type->empty() ? "TEXT" : *type;
    c.is_nullable = statement->column_int64(3) == 0;
    c.is_pk = statement->column_int64(5) != 0;
    c.default_value = statement->column_text(4);
    c.is_generated = hidden != 0;
    c.editable = !c.is_pk && !is_view && !c.is_generated;
    columns.push_back(std::move(c));
  }
  auto keys = sqlite_foreign_keys(connection, schema, table);
  if (!keys) return fail(std::move(keys.error()));
  for (auto& c : columns) {
    auto key = keys->find(c.name);
    if (key == keys->end()) continue;
    c.is_fk = true;
    c.fk_ref = key->second;
  }
  return columns;
}

Result<std::vector<ColumnInfo>> mysql_load_columns(MySqlLive& live, const std::string& schema,
                                                   const std::string& table) {
  std::vector<ColumnInfo> columns;
  auto listed =
      mysql_each_row(live, mysql_columns_query(), {schema, table}, [&](const MySqlStatement& row) {
        ColumnInfo c;
        c.name = mysql_row_string(row, 0);
        c.data_type = mysql_row_string(row, 1);
        c.is_nullable = mysql_row_string(row, 2) == "YES";
        c.is_pk = mysql_row_string(row, 3) == "PRI";
        c.default_value = mysql_row_optional_string(row, 4);
        c.is_generated = mysql_extra_is_generated(mysql_row_string(row, 5));
        c.editable = !c.is_pk && !c.is_generated;
        columns.push_back(std::move(c));
      });
  if (!listed) return fail(listed.error());
  auto keyed =
      mysql_each_row(live, mysql_fk_query(), {schema, table}, [&](const MySqlStatement& row) {
        auto name = mysql_row_string(row, 0);
        auto column = std::ranges::find(columns, name, &ColumnInfo::name);
        if (column == columns.end()) return;
        // A column in two foreign keys keeps the last row's target.
        column->is_fk = true;
        column->fk_ref = {mysql_row_string(row, 2), mysql_row_string(row, 3)};
      });
  if (!keyed) return fail(keyed.error());
  return columns;
}

db::PgTypeName pg_session_type_names(db::PgLive::Session& session) {
  return [&session](Oid oid) {
    auto names = session.type_names(std::span<const Oid>(&oid, 1));
    return names && !names->empty() ? names->front() : std::string();
  };
}

std::size_t guess_rows_bytes(std::int64_t rows, std::size_t columns) {
  constexpr std::int64_t kMostRowsGuessed = 10'000;  // a huge page size says little of its rows
  constexpr std::size_t kBytesPerCell = 16;
  auto counted = static_cast<std::size_t>(std::clamp<std::int64_t>(rows, 0, kMostRowsGuessed));
  return counted * (columns + 1) * kBytesPerCell;
}

}  // namespace marovent::db
