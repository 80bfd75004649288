#include <fmt/format.h>

#include "commands/live/live_frame.hpp"
#include "commands/schema/schema_commands.hpp"
#include "db/schema/inspection/pg_row_reader.hpp"
#include "drivers/pg/query.hpp"
#include "models/pg_objects.hpp"

namespace marovent::commands {
namespace {

HypertableListResponse unavailable(std::string reason) {
  return HypertableListResponse{false, std::move(reason), {}};
}

// A failing check counts as the extension missing; its text is dropped.
bool has_timescaledb(db::PgLive::Session& session) {
  auto found = db::pg_exec(session.conn(),
                           "SELECT EXISTS (SELECT 1 FROM pg_extension WHERE extname = "
                           "'timescaledb')");
  if (!found || found->rows() != 1) return false;
  auto present = found->boolean(0, 0);
  return present && present->value_or(false);
}

HypertableInfo hypertable_record(db::PgRowReader& r) {
  return {r.text(0), r.text(1), r.integer(2), r.boolean(3), r.integer(4), r.optional_integer(5)};
}

Result<HypertableListResponse> pg_hypertables(db::PgLive::Session& session,
                                              const std::string& schema) {
  if (!has_timescaledb(session)) return unavailable("TimescaleDB extension is not installed");
  // Both name parts quoted, so capitals and spaces resolve in any schema.
  auto rows = db::pg_exec(
      session.conn(),
      "SELECT h.hypertable_name, h.hypertable_schema, h.num_dimensions, "
      "COALESCE(h.compression_enabled, false), (SELECT COUNT(*) FROM "
      "timescaledb_information.chunks c WHERE c.hypertable_schema = h.hypertable_schema AND "
      "c.hypertable_name = h.hypertable_name), pg_total_relation_size(format('%I.%I', "
      "h.hypertable_schema, h.hypertable_name)::regclass)::bigint FROM "
      "timescaledb_information.hypertables h WHERE h.hypertable_schema = $1 ORDER BY "
      "h.hypertable_name",
      {schema});
  if (!rows) return fail(fmt::format("TimescaleDB introspection failed: {}", rows.error()));
  auto items = db::pg_map_rows(*rows, hypertable_record);
  if (!items) return fail(items.error());
  return HypertableListResponse{true, std::nullopt, std::move(*items)};
}

}  // namespace

Result<Json> get_hypertables(AppState& state, const std::string& connection_id,
                             const std::optional<std::string>& schema) {
  constexpr const char* kOtherEngine = "Hypertables are a TimescaleDB (PostgreSQL) feature";
  auto reply = with_live(
      state, connection_id,
      [&](db::SqliteConnection&) -> Result<HypertableListResponse> {
        return unavailable(kOtherEngine);
      },
      [&](db::PgLive::Session& session) {
        return pg_hypertables(session, schema.value_or("public"));
      },
      [&](db::MySqlLive&) -> Result<HypertableListResponse> { return unavailable(kOtherEngine); });
  if (!reply) return fail(reply.error());
  return to_json(*reply);
}

}  // namespace marovent::commands
