#include "commands/schema_diff/compare_schemas.hpp"

#include <fmt/format.h>

#include <future>
#include <memory>

#include "commands/live/live_frame.hpp"
#include "db/schema/compare/capture.hpp"
#include "db/schema/compare/diff.hpp"
#include "db/schema/compare/rebase_schema.hpp"
#include "lib/app_state.hpp"
#include "models/diff_report.hpp"
#include "runtime/executor.hpp"
#include "store/connections.hpp"

namespace marovent::commands {
namespace {

constexpr std::string_view kSourceFailed = "Source connection failed: {}";
constexpr std::string_view kTargetFailed = "Target connection failed: {}";

// A capture on a worker of its own, which keeps its own copy of everything it reads.
std::future<Result<db::schema_diff::SchemaSnapshot>> capture_on_worker(db::DbHandle handle,
                                                                       std::string db_type,
                                                                       std::string schema) {
  auto done = std::make_shared<std::promise<Result<db::schema_diff::SchemaSnapshot>>>();
  auto captured = done->get_future();
  runtime::Executor::shared().spawn_blocking(
      [done, handle = std::move(handle), db_type = std::move(db_type), schema = std::move(schema)] {
        try {
          done->set_value(db::schema_diff::capture_snapshot(handle, db_type, schema));
        } catch (...) {
          done->set_exception(std::current_exception());
        }
      });
  return captured;
}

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

// The two sides are captured at the same time, the source on a worker, each under its own
// connection's lock (a session of its own when both are one PostgreSQL or MySQL connection; one
// SQLite connection takes its turn), so no lock is ever held together with another. The
// comparison itself runs under no lock. A failed source is reported before a failed target.
Result<JsonText> compare_schemas(AppState& state, const std::string& source_connection_id,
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
  auto source_capture = capture_on_worker(std::move(*source_live), *source_type, source_schema);

  auto target_live = find_live(state, target_connection_id);
  auto target = target_live
                    ? db::schema_diff::capture_snapshot(*target_live, *target_type, target_schema)
                    : fail("not connected");
  auto source = source_capture.get();
  if (!source) return failed(kSourceFailed, source.error());
  if (!target) return failed(kTargetFailed, target.error());

  db::schema_diff::rebase_snapshot(*source, *target);
  auto report = db::schema_diff::diff_snapshots(*source, *target);
  report.source_label = fmt::format("{} · {}", report.source_label, source_connection_id);
  report.target_label = fmt::format("{} · {}", report.target_label, target_connection_id);
  return JsonText{diff_report_json_text(report)};
}

}  // namespace marovent::commands
