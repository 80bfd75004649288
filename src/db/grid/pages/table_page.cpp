#include "db/grid/pages/table_page.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "db/grid/pages/filter_rules.hpp"
#include "db/grid/pages/mysql_page_sql.hpp"
#include "db/grid/pages/page_columns.hpp"
#include "db/grid/pages/page_sql.hpp"
#include "db/grid/pages/sort_hints.hpp"
#include "db/live/cells/mysql_cells.hpp"
#include "db/live/cells/pg_cells.hpp"
#include "db/live/cells/sqlite_cells.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/pipeline.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {
namespace {

bool has_primary_key(const std::vector<ColumnInfo>& columns) {
  return std::ranges::any_of(columns, &ColumnInfo::is_pk);
}

// A page selects the columns it describes, by name, so that its cells line up with them.
std::vector<std::string> column_names(const std::vector<ColumnInfo>& columns) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const auto& c : columns) names.push_back(c.name);
  return names;
}

// The failure of a page stopped before a statement (the caller words it).
constexpr const char* kStoppedBeforeStatement = "the page was cancelled before its statement";

Result<void> unless_stopped(const PageRequest& req) {
  if (req.stopped && req.stopped()) return fail(kStoppedBeforeStatement);
  return {};
}

// What `count()` gives when the request asks for the count; otherwise null, and nothing runs.
template <class Count>
Result<std::optional<std::int64_t>> total_if_asked(const PageRequest& req, Count&& count) {
  if (!req.count_rows) return std::optional<std::int64_t>();
  auto total = count();
  if (!total) return fail(std::move(total.error()));
  return std::optional<std::int64_t>(*total);
}

// What `read()` gives when the request asks for sort hints; otherwise nothing, and nothing runs.
template <class Read>
Result<std::optional<SortHints>> hints_if_asked(const PageRequest& req, Read&& read) {
  if (!req.sort_hints) return std::optional<SortHints>();
  auto hints = read();
  if (!hints) return fail(std::move(hints.error()));
  return std::optional<SortHints>(std::move(*hints));
}
const SortHints* hints_of(const std::optional<SortHints>& hints) {
  return hints ? &*hints : nullptr;
}

// ---- PostgreSQL: the relation's shape, count, page ----------------------------------------

// The one value of a COUNT(*).
Result<std::int64_t> pg_count_of(const PgResult& r) {
  if (r.rows() < 1) return fail(r.cannot_read(0, "an integer"));
  auto count = r.integer(0, 0);
  if (!count) return fail(std::move(count.error()));
  return count->value_or(0);
}

// synchronize_seqscans off on the session until dropped, then back to what it was.
class SeqscansOff {
 public:
  static Result<SeqscansOff> begin(PGconn* conn) {
    auto was = pg_exec(conn,
                       "SELECT current_setting('synchronize_seqscans'), "
                       "set_config('synchronize_seqscans', 'off', false)");
    if (!was) return fail(std::move(was.error()));
    auto text = was->text(0, 0);
    if (!text) return fail(std::move(text.error()));
    return SeqscansOff(conn, text->value_or("on"));
  }
  SeqscansOff(SeqscansOff&& other) noexcept
      : conn_(std::exchange(other.conn_, nullptr)), was_(std::move(other.was_)) {}
  SeqscansOff& operator=(SeqscansOff&&) = delete;
  ~SeqscansOff() {
    if (conn_) (void)pg_exec(conn_, "SELECT set_config('synchronize_seqscans', $1, false)", {was_});
  }

 private:
  SeqscansOff(PGconn* conn, std::string was) : conn_(conn), was_(std::move(was)) {}
  PGconn* conn_;
  std::string was_;
};

// The page's statement for a relation of that shape: its columns (cast where the converter
// cannot read them, long values cut by the server where it counts bytes as the page does), the
// row locator of a table without a key, and without a sort the key's order, so that pages
// neither overlap nor skip rows. Without `fields` the result holds each cell in its column.
struct PgPagePlan {
  std::string sql;
  bool ordered;
  std::optional<std::vector<CellFields>> fields;
};

PgPagePlan pg_page_plan(const PageRequest& req, const PgPageShape& shape,
                        const FilterClause& filter, bool server_cuts) {
  bool keyed = has_primary_key(shape.columns);
  auto order = build_order_clause(req.sorts, req.table);
  if (order.empty() && keyed) {
    std::vector<SortRule> by_key;
    for (const auto& c : shape.columns)
      if (c.is_pk) by_key.push_back(SortRule{"", c.name, "asc"});
    order = build_order_clause(by_key, req.table);
  }
  auto locator = shape.is_view || keyed ? PgRowLocator::None
                 : shape.has_children   ? PgRowLocator::TableAndPosition
                                        : PgRowLocator::Position;
  auto tail = page_tail(filter.text, order, req.page_size, req.offset);
  if (server_cuts) {
    if (auto select = build_pg_page_select(req.schema, req.table, shape.columns, locator, tail,
                                           kCellPrefixBytes))
      return {std::move(select->sql), !order.empty(), std::move(select->fields)};
  }
  std::vector<std::string> items;
  items.reserve(shape.columns.size());
  for (const auto& c : shape.columns) items.push_back(pg_select_item(c.name, c.data_type));
  return {build_pg_select_from_items(req.schema, req.table, items, locator) + tail, !order.empty(),
          std::nullopt};
}

// ---- SQLite ---------------------------------------------------------------------------------

// A failure counts as not a view, except a lock held elsewhere past the busy time-out: the page
// then fails at once rather than wait as long again for its count.
Result<bool> sqlite_is_view(SqliteConnection& connection, const std::string& schema,
                            const std::string& table) {
  auto locked = [&](const std::string& text) -> Result<bool> {
    if (connection.last_failure_was_busy()) return fail(text);
    return false;
  };
  auto test = connection.prepare("SELECT type = 'view' FROM " + quote_ident(schema) +
                                 ".sqlite_master WHERE name = ?1 AND type IN ('table', 'view')");
  if (!test) return locked(test.error());
  if (!test->bind(1, std::string_view(table))) return false;
  auto row = test->step();
  if (!row) return locked(row.error());
  return *row && test->column_int64(0) != 0;
}

// Values are bound as text with their length: SQLite's own comparison rules apply (the text 7
// finds an INTEGER 7), and a NUL in a value stays part of it.
Result<SqliteStatement> sqlite_prepare_bound(SqliteConnection& connection, const std::string& sql,
                                             const std::vector<std::string>& values) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  for (std::size_t i = 0; i < values.size(); ++i)
    if (auto bound = statement->bind(static_cast<int>(i + 1), std::string_view(values[i])); !bound)
      return fail(std::move(bound.error()));
  return statement;
}

// ---- MySQL/MariaDB --------------------------------------------------------------------------

std::optional<std::string> default_order_column(const std::vector<ColumnInfo>& columns) {
  auto id = std::ranges::find(columns, std::string_view("id"), &ColumnInfo::name);
  if (id != columns.end()) return id->name;
  if (!columns.empty()) return columns.front().name;
  return std::nullopt;
}

// The one value of a COUNT(*); the statement is read to its end, so the session is free for
// the next one.
Result<std::int64_t> mysql_count(MYSQL* session, const std::string& sql,
                                 const std::vector<MySqlParam>& params) {
  auto count = mysql_run(session, sql, params);
  if (!count) return fail(std::move(count.error()));
  std::optional<std::int64_t> total;
  std::string unreadable;
  for (bool first = true;; first = false) {
    auto more = count->fetch();
    if (!more) return fail(std::move(more.error()));
    if (!*more) break;
    if (!first || count->is_null(0)) continue;
    auto text = count->bytes(0);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size())
      total = value;
    else
      unreadable.assign(text.data(), text.size());
  }
  if (!total) return fail(fmt::format("cannot read the row count \"{}\"", unreadable));
  return *total;
}

// MariaDB's catalog lists a JSON column as longtext; the result names it a document, as query
// results do, and so does the page, whose cells hold the document's text.
void name_documents(std::vector<ColumnInfo>& columns, const MySqlStatement& rows) {
  const auto& fields = rows.fields();
  for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i)
    if (mysql_cell_decoder(fields[i]) == MySqlCellDecoder::Json) columns[i].data_type = "json";
}

}  // namespace

Result<std::string> pg_table_page(PgLive::Session& session, const PageRequest& req) {
  int placeholders = 0;
  auto filter = build_pg_filter_clause(req.filters, placeholders);
  if (!filter) return fail(std::move(filter.error()));
  const std::vector<PgParam> params(filter->values.begin(), filter->values.end());
  const std::string count_sql = "SELECT COUNT(*) FROM " + quote_qualified(req.schema, req.table) +
                                " WHERE 1=1" + filter->text;

  std::optional<SeqscansOff> seqscans;
  const char* encoding = PQparameterStatus(session.conn(), "server_encoding");
  const bool server_cuts = encoding && pg_server_cuts_as_page(encoding);
  std::optional<std::vector<CellFields>> fields;
  auto statements_for = [&](const PgPageShape& shape) -> Result<std::vector<std::string>> {
    auto plan = pg_page_plan(req, shape, *filter, server_cuts);
    fields = std::move(plan.fields);
    // Otherwise the page's scan starts at the table's first block rather than where another
    // scan of the table is: synchronized scans start mid-table, one call at one row, the next
    // at another.
    if (!plan.ordered && !seqscans) {
      auto off = SeqscansOff::begin(session.conn());
      if (!off) return fail(std::move(off.error()));
      seqscans.emplace(std::move(*off));
    }
    // The count first: its failure (a table that is not there) is the one reported, and the
    // page is not read.
    std::vector<std::string> texts;
    if (req.count_rows) texts.push_back(count_sql);
    texts.push_back(std::move(plan.sql));
    if (auto go = unless_stopped(req); !go) return fail(std::move(go.error()));
    return texts;
  };
  auto ran = pg_run_shaped(session, req.schema, req.table, params, statements_for);
  if (!ran) return fail(std::move(ran.error()));
  auto total = total_if_asked(req, [&] { return pg_count_of(ran->results.front()); });
  if (!total) return fail(std::move(total.error()));

  auto hints = hints_if_asked(req, [&] { return pg_sort_hints(session, req.schema, req.table); });
  if (!hints) return fail(std::move(hints.error()));

  const PGresult* page = ran->results.back().get();
  PgCellDecoders decoders(page, pg_session_type_names(session));
  CellCuts cuts;
  QueryResultHead head{ran->shape.columns, *total,        req.page,        req.page_size,
                       std::nullopt,       &cuts.cells(), hints_of(*hints)};
  return write_query_result(head, pg_rows_text_bytes(page, decoders),
                            [&](JsonWriter& w) -> Result<void> {
                              if (fields)
                                write_pg_rows(w, page, decoders, *fields, cuts);
                              else
                                write_pg_rows(w, page, decoders, cuts);
                              return {};
                            });
}

Result<std::string> sqlite_table_page(SqliteConnection& connection, const PageRequest& req) {
  auto is_view = sqlite_is_view(connection, req.schema, req.table);
  if (!is_view) return fail(std::move(is_view.error()));
  auto filter = build_sqlite_filter_clause(req.filters, req.table);
  if (!filter) return fail(std::move(filter.error()));
  auto order = build_order_clause(req.sorts, req.table);

  // The count, the columns and the page read the same table, "schema"."table".
  auto total = total_if_asked(req, [&]() -> Result<std::int64_t> {
    if (auto go = unless_stopped(req); !go) return fail(std::move(go.error()));
    auto count = sqlite_prepare_bound(
        connection, build_sqlite_count(req.schema, req.table, filter->text), filter->values);
    if (!count) return fail(std::move(count.error()));
    auto counted = count->step();
    if (!counted) return fail(std::move(counted.error()));
    return *counted ? count->column_int64(0) : 0;
  });
  if (!total) return fail(std::move(total.error()));

  auto columns = sqlite_page_columns(connection, req.schema, req.table, *is_view);
  if (!columns) return fail(std::move(columns.error()));
  auto names = column_names(*columns);
  bool with_locator = !*is_view && !has_primary_key(*columns);
  if (auto go = unless_stopped(req); !go) return fail(std::move(go.error()));
  auto page =
      sqlite_prepare_bound(connection,
                           build_sqlite_data_select(req.schema, req.table, names, with_locator) +
                               page_tail(filter->text, order, req.page_size, req.offset),
                           filter->values);
  if (!page) return fail(std::move(page.error()));
  auto hints =
      hints_if_asked(req, [&] { return sqlite_sort_hints(connection, req.schema, req.table); });
  if (!hints) return fail(std::move(hints.error()));

  CellCuts cuts;
  QueryResultHead head{*columns,     *total,        req.page,        req.page_size,
                       std::nullopt, &cuts.cells(), hints_of(*hints)};
  return write_query_result(head, guess_rows_bytes(req.page_size, names.size()),
                            [&](JsonWriter& w) { return write_sqlite_rows(w, *page, cuts); });
}

Result<std::string> mysql_table_page(MySqlLive& live, const MySqlLive::Lease& lease,
                                     std::vector<ColumnInfo> columns, const PageRequest& req) {
  auto filter = build_mysql_filter_clause(req.filters);
  if (!filter) return fail(std::move(filter.error()));
  std::vector<MySqlParam> params(filter->values.begin(), filter->values.end());
  auto total = total_if_asked(req, [&]() -> Result<std::int64_t> {
    if (auto go = unless_stopped(req); !go) return fail(std::move(go.error()));
    return mysql_count(lease.get(), mysql_count_query(req.schema, req.table, *filter), params);
  });
  if (!total) return fail(sanitize_error(total.error()));

  params.emplace_back(req.page_size);
  params.emplace_back(req.offset);
  if (auto go = unless_stopped(req); !go) return fail(std::move(go.error()));
  auto page = mysql_run(lease.get(),
                        mysql_select_data_query(req.schema, req.table, column_names(columns),
                                                *filter, req.sorts, default_order_column(columns)),
                        params);
  if (!page) return fail(sanitize_error(page.error()));
  name_documents(columns, *page);
  // On other sessions of the pool: this one's result is still being read.
  auto hints = hints_if_asked(req, [&] { return mysql_sort_hints(live, req.schema, req.table); });
  if (!hints) return fail(std::move(hints.error()));
  CellCuts cuts;
  QueryResultHead head{columns,      *total,        req.page,        req.page_size,
                       std::nullopt, &cuts.cells(), hints_of(*hints)};
  auto written =
      write_query_result(head, guess_rows_bytes(req.page_size, columns.size()),
                         [&](JsonWriter& w) { return write_mysql_rows(w, *page, cuts); });
  if (!written) return fail(sanitize_error(written.error()));
  return written;
}

// ---- Foreign-key preview --------------------------------------------------------------------

namespace {

// A preview describes the referenced table as it is: every column editable, none generated.
void as_preview(std::vector<ColumnInfo>& columns) {
  for (auto& c : columns) {
    c.editable = true;
    c.is_generated = false;
  }
}

// Total, page and page size are 1 whether or not the row was found; the page decides by the
// rows.
QueryResultHead preview_head(const std::vector<ColumnInfo>& columns, const CellCuts& cuts) {
  return {columns, 1, 1, 1, std::nullopt, &cuts.cells()};
}

// The one condition of a preview: the page's "eq" on the referenced column.
std::vector<FilterRule> preview_rule(const PreviewRequest& req) {
  return {FilterRule{"", req.column, "eq", req.value}};
}

}  // namespace

Result<std::string> pg_fk_preview(PgLive::Session& session, const PreviewRequest& req) {
  int placeholders = 0;
  auto filter = build_pg_filter_clause(preview_rule(req), placeholders);
  if (!filter) return fail(std::move(filter.error()));
  const std::vector<PgParam> params(filter->values.begin(), filter->values.end());
  // The columns are cast as the grid casts them, so that a numeric or an array shows its text
  // rather than null. A table without columns (or none at all) is left to the server to name.
  auto statement_for = [&](const PgPageShape& shape) -> Result<std::vector<std::string>> {
    std::vector<std::string> items;
    for (const auto& c : shape.columns) items.push_back(pg_select_item(c.name, c.data_type));
    std::string sql = items.empty() ? "SELECT * FROM " + quote_qualified(req.schema, req.table)
                                    : build_pg_select_from_items(req.schema, req.table, items,
                                                                 PgRowLocator::None);
    return std::vector<std::string>{sql + " WHERE 1=1" + filter->text + " LIMIT 1"};
  };
  auto ran = pg_run_shaped(session, req.schema, req.table, params, statement_for);
  if (!ran) return fail(sanitize_error(ran.error()));
  as_preview(ran->shape.columns);
  const PGresult* row = ran->results.back().get();
  PgCellDecoders decoders(row, pg_session_type_names(session));
  CellCuts cuts;
  return write_query_result(preview_head(ran->shape.columns, cuts),
                            guess_rows_bytes(1, ran->shape.columns.size()),
                            [&](JsonWriter& w) -> Result<void> {
                              write_pg_rows(w, row, decoders, cuts);
                              return {};
                            });
}

Result<std::string> sqlite_fk_preview(SqliteConnection& connection, const PreviewRequest& req) {
  auto filter = build_sqlite_filter_clause(preview_rule(req), req.table);
  if (!filter) return fail(std::move(filter.error()));
  auto columns = sqlite_page_columns(connection, req.schema, req.table, false);
  if (!columns) return fail(std::move(columns.error()));
  as_preview(*columns);
  // A table whose columns cannot be listed is left to SQLite to name.
  std::string select =
      columns->empty()
          ? "SELECT * FROM " + quote_ident(req.schema) + "." + quote_ident(req.table)
          : build_sqlite_data_select(req.schema, req.table, column_names(*columns), false);
  auto row = sqlite_prepare_bound(connection, select + " WHERE 1=1" + filter->text + " LIMIT 1",
                                  filter->values);
  if (!row) return fail(std::move(row.error()));
  CellCuts cuts;
  return write_query_result(preview_head(*columns, cuts), guess_rows_bytes(1, columns->size()),
                            [&](JsonWriter& w) { return write_sqlite_rows(w, *row, cuts); });
}

Result<std::string> mysql_fk_preview(MySqlLive& live, const PreviewRequest& req) {
  auto filter = build_mysql_filter_clause(preview_rule(req));
  if (!filter) return fail(std::move(filter.error()));
  auto columns = mysql_load_columns(live, req.schema, req.table);
  if (!columns) return fail(std::move(columns.error()));
  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  std::vector<MySqlParam> params(filter->values.begin(), filter->values.end());
  auto row = mysql_run(lease->get(),
                       mysql_select_columns(req.schema, req.table, column_names(*columns)) +
                           filter->text + " LIMIT 1",
                       params);
  if (!row) return fail(sanitize_error(row.error()));
  name_documents(*columns, *row);
  CellCuts cuts;
  auto written =
      write_query_result(preview_head(*columns, cuts), guess_rows_bytes(1, columns->size()),
                         [&](JsonWriter& w) { return write_mysql_rows(w, *row, cuts); });
  if (!written) return fail(sanitize_error(written.error()));
  return written;
}

}  // namespace marovent::db
