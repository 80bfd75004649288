/*
 * Serves table pages, foreign-key previews and single cells for SQLite, PostgreSQL and MySQL
 * connections. A handler packs its arguments into a request and gives with_live one callback per
 * engine; the callback that fits the connection runs the engine's own query function. Page and
 * preview results come back as ready JSON text and are wrapped without being parsed, while a cell
 * comes back as a Json value. Only the page is tied to a RunningQuery, which lets a cancel stop it
 * part-way.
 */
#include "commands/table_data/table_data.hpp"

#include "cancel/running_query.hpp"
#include "commands/live/live_frame.hpp"
#include "commands/registrations.hpp"
#include "db/grid/pages/cell_value.hpp"
#include "db/grid/pages/page_columns.hpp"
#include "db/grid/pages/page_sql.hpp"
#include "db/grid/pages/table_page.hpp"
#include "db/live/run/statement_outcome.hpp"
#include "drivers/common/error_text.hpp"
#include "lib/app_state.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

Result<JsonText> get_table_data(
    AppState& state, const std::string& connection_id, const std::string& schema,
    const std::string& table, std::optional<std::int64_t> page,
    std::optional<std::int64_t> page_size, const std::optional<std::vector<FilterRule>>& filters,
    const std::optional<std::vector<SortRule>>& sorts, std::optional<bool> count_rows,
    const std::optional<std::string>& run_id, std::optional<bool> sort_hints) {
  std::int64_t p = page.value_or(db::kFirstPage);
  std::int64_t s = page_size.value_or(db::kDefaultPageSize);
  // The offset is worked out before the run is registered or a connection is used, so a page and
  // size that page_offset refuses cost no database work.
  auto offset = db::page_offset(p, s);
  if (!offset) return fail(std::move(offset.error()));
  // Both arms of the conditionals below are const lvalues, so choosing between them copies no
  // vector. Static storage keeps the empty ones valid however the request holds them.
  static const std::vector<FilterRule> kNoFilters;
  static const std::vector<SortRule> kNoSorts;
  // A cancel of the connection, or of this page by its run identifier, reaches the statements
  // while they run; a page it reached is not shown, whether or not its rows were read by then.
  RunningQuery in_flight(state.cancel, connection_id, run_id);
  // The last member captures in_flight by reference. The request must therefore not outlive it,
  // which the order of declaration ensures.
  db::PageRequest req{schema,
                      table,
                      p,
                      s,
                      *offset,
                      filters ? *filters : kNoFilters,
                      sorts ? *sorts : kNoSorts,
                      count_rows.value_or(true),
                      sort_hints.value_or(false),
                      [&] { return in_flight.cancelled(); }};
  auto text = with_live(
      state, connection_id, LiveUse::Read,
      [&](db::SqliteConnection& connection) {
        // The guard needs a name: an unnamed temporary would be gone before the page query on the
        // next line starts.
        auto held = in_flight.holding(connection);
        return db::sqlite_table_page(connection, req);
      },
      [&](db::PgLive::Session& session) {
        auto held = in_flight.holding(session);
        return db::pg_table_page(session, req);
      },
      [&](db::MySqlLive& live) -> Result<std::string> {
        // The columns are loaded before this callback takes its lease, because the loader is given
        // the whole MySqlLive rather than a session. The page then runs on the one session leased
        // below, which is also the one tied to the cancel.
        auto columns = db::mysql_load_columns(live, schema, table);
        if (!columns) return fail(std::move(columns.error()));
        auto lease = live.acquire();
        if (!lease) return fail(db::sanitize_error(lease.error()));
        auto held = in_flight.holding(live, *lease);
        return db::mysql_table_page(live, *lease, std::move(*columns), req);
      });
  // This check comes before the look at text, so a cancelled page reports the cancel and not
  // whatever driver error the interrupted statement produced.
  if (in_flight.cancelled()) return fail(db::kQueryCancelled);
  if (!text) return fail(std::move(text.error()));
  return JsonText{std::move(*text)};
}

Result<JsonText> get_fk_preview(AppState& state, const std::string& connection_id,
                                const std::string& schema, const std::string& table,
                                const std::string& column, const std::string& value) {
  // The value travels as text whatever the column's type, and the engine's preview function does
  // the matching.
  db::PreviewRequest req{schema, table, column, value};
  auto text = with_live(
      state, connection_id, LiveUse::Read,
      [&](db::SqliteConnection& connection) { return db::sqlite_fk_preview(connection, req); },
      [&](db::PgLive::Session& session) { return db::pg_fk_preview(session, req); },
      [&](db::MySqlLive& live) { return db::mysql_fk_preview(live, req); });
  if (!text) return fail(std::move(text.error()));
  return JsonText{std::move(*text)};
}

Result<Json> get_cell_value(AppState& state, const std::string& connection_id,
                            const std::string& schema, const std::string& table,
                            const std::string& column, const Json& key) {
  db::CellRequest req{schema, table, column, key};
  // The engine functions already yield the handler's own result type, so values and errors pass
  // through unchanged.
  return with_live(
      state, connection_id,
      [&](db::SqliteConnection& connection) { return db::sqlite_cell_value(connection, req); },
      [&](db::PgLive::Session& session) { return db::pg_cell_value(session, req); },
      [&](db::MySqlLive& live) { return db::mysql_cell_value(live, req); });
}

void register_table_data_commands(Registry& registry) {
  const auto id = arg<std::string>("connectionId");
  const auto schema = arg<std::string>("schema");
  const auto table = arg<std::string>("table");
  // Page, size, filters, sorts, counting, run identifier and sort hints are optional here, and the
  // handler fills in what is left empty: the first page, the default size, no filters or sorts,
  // rows counted, no sort hints.
  registry.add(make_command<Inject::State>(
      "get_table_data", Mode::Async, get_table_data, id, schema, table,
      arg<std::optional<std::int64_t>>("page"), arg<std::optional<std::int64_t>>("pageSize"),
      arg<std::optional<std::vector<FilterRule>>>("filters"),
      arg<std::optional<std::vector<SortRule>>>("sorts"), arg<std::optional<bool>>("countRows"),
      arg<std::optional<std::string>>("runId"), arg<std::optional<bool>>("sortHints")));
  registry.add(make_command<Inject::State>("get_cell_value", Mode::Async, get_cell_value, id,
                                           schema, table, arg<std::string>("column"),
                                           arg<Json>("key")));
  registry.add(make_command<Inject::State>("get_fk_preview", Mode::Async, get_fk_preview, id,
                                           schema, table, arg<std::string>("column"),
                                           arg<std::string>("value")));
}

}  // namespace marovent::commands
