#include "commands/table_data/table_data.hpp"

#include "commands/live/live_frame.hpp"
#include "commands/registrations.hpp"
#include "db/grid/pages/cell_value.hpp"
#include "db/grid/pages/page_sql.hpp"
#include "db/grid/pages/table_page.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

Result<JsonText> get_table_data(AppState& state, const std::string& connection_id,
                                const std::string& schema, const std::string& table,
                                std::optional<std::int64_t> page,
                                std::optional<std::int64_t> page_size,
                                const std::optional<std::vector<FilterRule>>& filters,
                                const std::optional<std::vector<SortRule>>& sorts,
                                std::optional<bool> count_rows) {
  std::int64_t p = page.value_or(db::kFirstPage);
  std::int64_t s = page_size.value_or(db::kDefaultPageSize);
  auto offset = db::page_offset(p, s);
  if (!offset) return fail(std::move(offset.error()));
  static const std::vector<FilterRule> kNoFilters;
  static const std::vector<SortRule> kNoSorts;
  db::PageRequest req{schema,
                      table,
                      p,
                      s,
                      *offset,
                      filters ? *filters : kNoFilters,
                      sorts ? *sorts : kNoSorts,
                      count_rows.value_or(true)};
  auto text = with_live(
      state, connection_id, LiveUse::Read,
      [&](db::SqliteConnection& connection) { return db::sqlite_table_page(connection, req); },
      [&](db::PgLive::Session& session) { return db::pg_table_page(session, req); },
      [&](db::MySqlLive& live) { return db::mysql_table_page(live, req); });
  if (!text) return fail(std::move(text.error()));
  return JsonText{std::move(*text)};
}

Result<JsonText> get_fk_preview(AppState& state, const std::string& connection_id,
                                const std::string& schema, const std::string& table,
                                const std::string& column, const std::string& value) {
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
  registry.add(make_command<Inject::State>(
      "get_table_data", Mode::Async, get_table_data, id, schema, table,
      arg<std::optional<std::int64_t>>("page"), arg<std::optional<std::int64_t>>("pageSize"),
      arg<std::optional<std::vector<FilterRule>>>("filters"),
      arg<std::optional<std::vector<SortRule>>>("sorts"), arg<std::optional<bool>>("countRows")));
  registry.add(make_command<Inject::State>("get_cell_value", Mode::Async, get_cell_value, id,
                                           schema, table, arg<std::string>("column"),
                                           arg<Json>("key")));
  registry.add(make_command<Inject::State>("get_fk_preview", Mode::Async, get_fk_preview, id,
                                           schema, table, arg<std::string>("column"),
                                           arg<std::string>("value")));
}

}  // namespace marovent::commands
