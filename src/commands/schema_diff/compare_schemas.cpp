#include "commands/schema_diff/compare_schemas.hpp"

#include <fmt/format.h>

#include "commands/live/live_frame.hpp"
#include "db/schema_diff/capture.hpp"
#include "db/schema_diff/diff.hpp"
#include "db/schema_diff/rebase_schema.hpp"
#include "lib/app_state.hpp"
#include "models/diff_report.hpp"
#include "store/connections.hpp"

namespace marovent::commands {
namespace {

constexpr std::string_view kSourceFailed = "Source connection failed: {}";
constexpr std::string_view kTargetFailed = "Target connection failed: {}";

}  // namespace

std::string engine_family(std::string_view db_type) {
  return db_type == "mariadb" ? "mysql" : std::string(db_type);
}

Result<std::string> connection_db_type(AppState& state, const std::string& connection_id) {
  auto store = state.store.lock();
  if (!store) return fail(std::move(store.error()));
  auto connections = catalog::get_connections(**store);
  if (!connections) return fail(std::move(connections.error()));
  for (const auto& c : *connections)
    if (c.id == connection_id) return c.db_type;
  return fail(fmt::format("connection {} not found", connection_id));
}

Result<void> validate_same_family(std::string_view source_type, std::string_view target_type) {
  auto source = engine_family(source_type);
  auto target = engine_family(target_type);
  if (source != target)
    return fail(
        fmt::format("Schema diff requires the same engine family — source is {}, target "
                    "is {}",
                    source, target));
  return {};
}

// Each side is found and captured under its own connection's lock, one side after the other,
// never both at once; the comparison itself runs under no lock.
Result<Json> compare_schemas(AppState& state, const std::string& source_connection_id,
                             const std::string& source_schema,
                             const std::string& target_connection_id,
                             const std::string& target_schema) {
  auto failed = [](std::string_view side, const std::string& error) {
    return fail(fmt::format(fmt::runtime(side), error));
  };
  auto source_type = connection_db_type(state, source_connection_id);
  if (!source_type) return failed(kSourceFailed, source_type.error());
  auto target_type = connection_db_type(state, target_connection_id);
  if (!target_type) return failed(kTargetFailed, target_type.error());
  if (auto same = validate_same_family(*source_type, *target_type); !same)
    return fail(std::move(same.error()));

  auto source_live = find_live(state, source_connection_id);
  if (!source_live) return failed(kSourceFailed, "not connected (open it in the DB viewer first)");
  auto source = db::schema_diff::capture_snapshot(*source_live, *source_type, source_schema);
  if (!source) return failed(kSourceFailed, source.error());

  auto target_live = find_live(state, target_connection_id);
  if (!target_live) return failed(kTargetFailed, "not connected");
  auto target = db::schema_diff::capture_snapshot(*target_live, *target_type, target_schema);
  if (!target) return failed(kTargetFailed, target.error());

  db::schema_diff::rebase_snapshot(*source, *target);
  auto report = db::schema_diff::diff_snapshots(*source, *target);
  report.source_label = fmt::format("{} · {}", report.source_label, source_connection_id);
  report.target_label = fmt::format("{} · {}", report.target_label, target_connection_id);
  return to_json(report);
}

}  // namespace marovent::commands
