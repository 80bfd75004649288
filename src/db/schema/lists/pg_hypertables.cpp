/*
 * Lists TimescaleDB hypertables in two steps: a check that the extension is installed, then one
 * query on its information views. The check has to come first, because those views do not exist
 * without the extension and the query would fail. The result therefore has three outcomes: an
 * error, nothing, or a list that may be empty.
 */
#include "db/schema/lists/pg_hypertables.hpp"

#include <fmt/format.h>

#include "db/schema/inspection/pg_row_reader.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {
namespace {

// A failing check counts as the extension missing; its text is dropped.
bool has_timescaledb(PgLive::Session& session) {
  auto found = pg_exec(session.conn(),
                       "SELECT EXISTS (SELECT 1 FROM pg_extension WHERE extname = "
                       "'timescaledb')");
  if (!found || found->rows() != 1) return false;
  auto present = found->boolean(0, 0);
  // False both when the cell cannot be read and when it is NULL.
  return present && present->value_or(false);
}

HypertableInfo hypertable_record(PgRowReader& r) {
  // The order follows the SELECT list of pg_hypertables. Only the size, column 5, may be absent; a
  // NULL elsewhere turns into the field's default.
  return {r.text(0), r.text(1), r.integer(2), r.boolean(3), r.integer(4), r.optional_integer(5)};
}

}  // namespace

Result<std::optional<std::vector<HypertableInfo>>> pg_hypertables(PgLive::Session& session,
                                                                  const std::string& schema) {
  // Nothing means no extension; an installed extension without hypertables in this schema gives an
  // empty list instead.
  if (!has_timescaledb(session)) return std::nullopt;
  // Both name parts quoted, so capitals and spaces resolve in any schema.
  auto rows = pg_exec(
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
  auto items = pg_map_rows(*rows, hypertable_record);
  if (!items) return fail(items.error());
  return std::move(*items);
}

}  // namespace marovent::db
