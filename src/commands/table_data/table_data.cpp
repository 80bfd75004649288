#include "commands/table_data/table_data.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "commands/live/live_frame.hpp"
#include "commands/schema/table_columns.hpp"
#include "db/cells/mysql_cells.hpp"
#include "db/cells/pg_cells.hpp"
#include "db/cells/sqlite_cells.hpp"
#include "db/drivers/pg_query.hpp"
#include "db/error_text.hpp"
#include "db/mysql/qualified.hpp"
#include "db/sql_quote.hpp"
#include "db/table_data/mysql_page_sql.hpp"
#include "db/table_data/page_columns.hpp"
#include "db/table_data/page_sql.hpp"

namespace marovent::commands {
namespace {

constexpr std::int64_t kFirstPage = 1;
constexpr std::int64_t kDefaultPageSize = 50;

struct PageRequest {
  const std::string& schema;
  const std::string& table;
  std::int64_t page;
  std::int64_t page_size;
  std::int64_t offset;
  const std::vector<FilterRule>& filters;
  const std::vector<SortRule>& sorts;
};

bool has_primary_key(const std::vector<ColumnInfo>& columns) {
  return std::ranges::any_of(columns, &ColumnInfo::is_pk);
}

// ---- PostgreSQL: count, view test, columns, page ------------------------------------------

bool pg_is_view(db::PgLive::Session& session, const std::string& schema, const std::string& table) {
  auto r = db::pg_exec(session.conn(),
                       "SELECT EXISTS(SELECT 1 FROM information_schema.tables WHERE table_schema = "
                       "$1 AND table_name = $2 AND table_type = 'VIEW')",
                       {schema, table});
  if (!r || r->rows() < 1) return false;  // the test never fails the page
  auto is_view = r->boolean(0, 0);
  return is_view && is_view->value_or(false);
}

Result<std::int64_t> pg_count(db::PgLive::Session& session, const std::string& sql,
                              const std::vector<db::PgParam>& params) {
  auto r = db::pg_exec(session.conn(), sql, params);
  if (!r) return fail(std::move(r.error()));
  if (r->rows() < 1) return fail(r->cannot_read(0, "an integer"));
  auto count = r->integer(0, 0);
  if (!count) return fail(std::move(count.error()));
  return count->value_or(0);
}

// synchronize_seqscans off on the session until dropped, then back to what it was.
class SeqscansOff {
 public:
  static Result<SeqscansOff> begin(PGconn* conn) {
    auto was = db::pg_exec(conn,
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
    if (conn_)
      (void)db::pg_exec(conn_, "SELECT set_config('synchronize_seqscans', $1, false)", {was_});
  }

 private:
  SeqscansOff(PGconn* conn, std::string was) : conn_(conn), was_(std::move(was)) {}
  PGconn* conn_;
  std::string was_;
};

Result<std::string> pg_page(db::PgLive::Session& session, const PageRequest& req) {
  int placeholders = 0;
  auto filter = db::build_pg_filter_clause(req.filters, placeholders);
  auto order = db::build_table_order_clause(req.sorts, req.table);
  std::vector<db::PgParam> params(filter.values.begin(), filter.values.end());

  auto total = pg_count(session,
                        "SELECT COUNT(*) FROM " + db::quote_ident(req.schema) + "." +
                            db::quote_ident(req.table) + " WHERE 1=1" + filter.text,
                        params);
  if (!total) return fail(std::move(total.error()));
  bool is_view = pg_is_view(session, req.schema, req.table);
  auto columns = db::pg_page_columns(session, req.schema, req.table, is_view);
  if (!columns) return fail(std::move(columns.error()));

  std::vector<std::string> items;
  items.reserve(columns->size());
  for (const auto& c : *columns) items.push_back(db::pg_select_item(c.name, c.data_type));
  bool with_locator = !is_view && !has_primary_key(*columns);
  // Without a sort, pages of a table with a primary key follow the key, so they neither overlap
  // nor skip rows.
  if (order.empty() && has_primary_key(*columns)) {
    std::vector<SortRule> by_key;
    for (const auto& c : *columns)
      if (c.is_pk) by_key.push_back(SortRule{"", c.name, "asc"});
    order = db::build_table_order_clause(by_key, req.table);
  }
  std::string sql = db::build_pg_select_from_items(req.schema, req.table, items, with_locator) +
                    db::page_tail(filter.text, order, req.page_size, req.offset);
  // Otherwise the page's scan starts at the table's first block rather than where another scan
  // of the table is: synchronized scans start mid-table, one call at one row, the next at
  // another.
  std::optional<SeqscansOff> seqscans;
  if (order.empty()) {
    auto off = SeqscansOff::begin(session.conn());
    if (!off) return fail(std::move(off.error()));
    seqscans.emplace(std::move(*off));
  }
  auto page = db::pg_exec(session.conn(), sql, params);
  if (!page) return fail(std::move(page.error()));

  db::PgCellDecoders decoders(page->get(), db::pg_session_type_names(session));
  QueryResultHead head{*columns, *total, req.page, req.page_size, std::nullopt};
  return write_query_result(head, db::pg_rows_text_bytes(page->get(), decoders),
                            [&](JsonWriter& w) -> Result<void> {
                              db::write_pg_rows(w, page->get(), decoders);
                              return {};
                            });
}

// ---- SQLite: view test, count, two PRAGMA statements, page --------------------------------

bool sqlite_is_view(db::SqliteConnection& connection, const std::string& table) {
  auto test = connection.prepare(
      "SELECT type = 'view' FROM sqlite_master WHERE name = ?1 AND type IN ('table', 'view')");
  if (!test || !test->bind(1, std::string_view(table))) return false;
  auto row = test->step();
  return row && *row && test->column_int64(0) != 0;
}

Result<db::SqliteStatement> sqlite_prepare_bound(db::SqliteConnection& connection,
                                                 const std::string& sql,
                                                 const std::vector<std::string>& values) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  for (std::size_t i = 0; i < values.size(); ++i)
    if (auto bound = statement->bind(static_cast<int>(i + 1), std::string_view(values[i])); !bound)
      return fail(std::move(bound.error()));
  return statement;
}

Result<std::string> sqlite_page(db::SqliteConnection& connection, const PageRequest& req) {
  bool is_view = sqlite_is_view(connection, req.table);
  auto filter = db::build_sqlite_filter_clause(req.filters, req.table);
  auto order = db::build_sqlite_order_clause(req.sorts, req.table);

  auto count = sqlite_prepare_bound(connection,
                                    "SELECT COUNT(*) FROM " + db::quote_ident(req.schema) + "." +
                                        db::quote_ident(req.table) + " WHERE 1=1" + filter.text,
                                    filter.values);
  if (!count) return fail(std::move(count.error()));
  auto counted = count->step();
  if (!counted) return fail(std::move(counted.error()));
  std::int64_t total = *counted ? count->column_int64(0) : 0;

  auto columns = db::sqlite_page_columns(connection, req.table, is_view);
  if (!columns) return fail(std::move(columns.error()));
  std::vector<std::string> names;
  names.reserve(columns->size());
  for (const auto& c : *columns) names.push_back(c.name);
  bool with_locator = !is_view && !has_primary_key(*columns);
  auto page = sqlite_prepare_bound(connection,
                                   db::build_sqlite_data_select(req.table, names, with_locator) +
                                       db::page_tail(filter.text, order, req.page_size, req.offset),
                                   filter.values);
  if (!page) return fail(std::move(page.error()));

  QueryResultHead head{*columns, total, req.page, req.page_size, std::nullopt};
  return write_query_result(head, db::guess_rows_bytes(req.page_size, names.size()),
                            [&](JsonWriter& w) { return db::write_sqlite_rows(w, *page); });
}

// ---- MySQL/MariaDB: the two catalog statements, count, page -------------------------------

std::optional<std::string> default_order_column(const std::vector<ColumnInfo>& columns) {
  auto id = std::ranges::find(columns, std::string_view("id"), &ColumnInfo::name);
  if (id != columns.end()) return id->name;
  if (!columns.empty()) return columns.front().name;
  return std::nullopt;
}

// The one value of a COUNT(*); the statement is read to its end, so the session is free for
// the next one.
Result<std::int64_t> mysql_count(MYSQL* session, const std::string& sql,
                                 const std::vector<db::MySqlParam>& params) {
  auto count = db::mysql_run(session, sql, params);
  if (!count) return fail(std::move(count.error()));
  std::int64_t total = 0;
  for (bool first = true;; first = false) {
    auto more = count->fetch();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return total;
    if (first && !count->is_null(0)) {
      auto text = count->bytes(0);
      std::from_chars(text.data(), text.data() + text.size(), total);
    }
  }
}

Result<std::string> mysql_page(db::MySqlLive& live, const PageRequest& req) {
  auto columns = mysql_load_columns(live, req.schema, req.table);
  if (!columns) return fail(std::move(columns.error()));
  auto filter = db::mysql_filter_clause(req.filters);
  std::vector<db::MySqlParam> params(filter.values.begin(), filter.values.end());

  auto lease = live.acquire();
  if (!lease) return fail(db::sanitize_error(lease.error()));
  auto total =
      mysql_count(lease->get(), db::mysql_count_query(req.schema, req.table, filter), params);
  if (!total) return fail(db::sanitize_error(total.error()));

  params.emplace_back(req.page_size);
  params.emplace_back(req.offset);
  auto page = db::mysql_run(lease->get(),
                            db::mysql_select_data_query(req.schema, req.table, filter, req.sorts,
                                                        default_order_column(*columns)),
                            params);
  if (!page) return fail(db::sanitize_error(page.error()));
  QueryResultHead head{*columns, *total, req.page, req.page_size, std::nullopt};
  auto written = write_query_result(head, db::guess_rows_bytes(req.page_size, columns->size()),
                                    [&](JsonWriter& w) { return db::write_mysql_rows(w, *page); });
  if (!written) return fail(db::sanitize_error(written.error()));
  return written;
}

}  // namespace

Result<JsonText> get_table_data(AppState& state, const std::string& connection_id,
                                const std::string& schema, const std::string& table,
                                std::optional<std::int64_t> page,
                                std::optional<std::int64_t> page_size,
                                const std::optional<std::vector<FilterRule>>& filters,
                                const std::optional<std::vector<SortRule>>& sorts) {
  std::int64_t p = page.value_or(kFirstPage);
  std::int64_t s = page_size.value_or(kDefaultPageSize);
  auto offset = db::page_offset(p, s);
  if (!offset) return fail(std::move(offset.error()));
  static const std::vector<FilterRule> kNoFilters;
  static const std::vector<SortRule> kNoSorts;
  PageRequest req{
      schema, table, p, s, *offset, filters ? *filters : kNoFilters, sorts ? *sorts : kNoSorts};
  auto text = with_live(
      state, connection_id,
      [&](db::SqliteConnection& connection) { return sqlite_page(connection, req); },
      [&](db::PgLive::Session& session) { return pg_page(session, req); },
      [&](db::MySqlLive& live) { return mysql_page(live, req); });
  if (!text) return fail(std::move(text.error()));
  return JsonText{std::move(*text)};
}

}  // namespace marovent::commands
