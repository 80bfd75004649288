/*
 * Answers two requests about rebuilding a table from a new column list: the script that would do
 * it, and the reasons the table is not ready for it. Both go through with_live, which picks the
 * branch for the connection's engine. SQLite first reads the table's live columns and facts and
 * hands them to the script or obstacle builder; PostgreSQL passes its session to pg_rebuild.hpp's
 * functions; MySQL is refused. The script goes back to the caller as text.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "commands/live/live_frame.hpp"
#include "commands/objects/objects_commands.hpp"
#include "commands/objects/pg_rebuild.hpp"
#include "db/schema/objects/sqlite_live_columns.hpp"
#include "db/schema/objects/sqlite_table_facts.hpp"
#include "db/schema/objects/sqlite_table_sql.hpp"

namespace marovent::commands {
namespace {

constexpr const char* kRebuildPostgresOnly = "Rebuild is PostgreSQL-only";

Result<Json> refuse_mysql(db::MySqlLive&) {
  return fail(kRebuildPostgresOnly);
}

struct SqliteTable {
  std::vector<SqliteColumn> live;
  db::SqliteTableFacts facts;
};

// Stops at the first read that fails, so a SqliteTable that is returned holds both parts.
Result<SqliteTable> read_sqlite_table(db::SqliteConnection& db, const std::string& table) {
  auto live = db::sqlite_live_columns(db, table);
  if (!live) return fail(std::move(live.error()));
  auto facts = db::sqlite_table_facts(db, table);
  if (!facts) return fail(std::move(facts.error()));
  return SqliteTable{std::move(*live), std::move(*facts)};
}

Result<Json> sqlite_rebuild(db::SqliteConnection& db, const std::string& table,
                            const Json& new_columns) {
  // The requested list is parsed before the database is read, so a malformed one is refused
  // without looking at the table.
  auto columns = SqliteColumn::read_list(new_columns);
  if (!columns) return fail(std::move(columns.error()));
  auto current = read_sqlite_table(db, table);
  if (!current) return fail(std::move(current.error()));
  // The request carries columns only, so the change is built with no foreign keys to add.
  const std::vector<ForeignKeyFields> no_added_keys;
  auto script =
      db::sqlite_rebuild_script(table, current->live, *columns, {current->facts, no_added_keys});
  if (!script) return fail(std::move(script.error()));
  // The separator goes between statements only: "A" and "B" become "A;\nB", with no semicolon
  // after the last.
  return Json(fmt::format("{}", fmt::join(*script, ";\n")));
}

Json readiness_json(std::vector<std::string> reasons) {
  Json out = Json::object();
  // Must come before the move below, which gives the list away: one reason gives ok false, none
  // gives ok true with an empty array.
  out["ok"] = reasons.empty();
  out["reasons"] = std::move(reasons);
  return out;
}

}  // namespace

Result<Json> build_rebuild_script(AppState& state, const std::string& connection_id,
                                  const std::string& schema, const std::string& table,
                                  const Json& new_columns) {
  return with_live(
      state, connection_id,
      [&](db::SqliteConnection& db) { return sqlite_rebuild(db, table, new_columns); },
      [&](db::PgLive::Session& session) -> Result<Json> {
        auto script = pg_rebuild_script(session.conn(), schema, table, new_columns);
        if (!script) return fail(std::move(script.error()));
        return Json(std::move(*script));
      },
      refuse_mysql);
}

Result<Json> get_table_rebuild_readiness(AppState& state, const std::string& connection_id,
                                         const std::string& schema, const std::string& table) {
  return with_live(
      state, connection_id,
      [&](db::SqliteConnection& db) -> Result<Json> {
        auto current = read_sqlite_table(db, table);
        if (!current) return fail(std::move(current.error()));
        return readiness_json(db::sqlite_rebuild_obstacles(current->live, current->facts));
      },
      [&](db::PgLive::Session& session) -> Result<Json> {
        auto reasons = pg_rebuild_obstacles(session.conn(), schema, table);
        if (!reasons) return fail(std::move(reasons.error()));
        return readiness_json(std::move(*reasons));
      },
      refuse_mysql);
}

}  // namespace marovent::commands
