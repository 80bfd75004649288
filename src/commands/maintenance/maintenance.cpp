#include "commands/maintenance/maintenance.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "commands/objects/frame.hpp"
#include "commands/registrations.hpp"
#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "drivers/common/error_text.hpp"
#include "lib/command_builder.hpp"
#include "models/objects.hpp"

namespace marovent::commands {
namespace {

// VACUUM and ANALYZE pass over a target they cannot or may not process (a view, a sequence, a
// table of another owner) with a warning and still complete: that warning is the outcome.
std::optional<std::string> skipped_target(const std::vector<db::PgNotice>& notices) {
  for (const auto& notice : notices)
    if (notice.severity == "WARNING" && notice.message.starts_with("skipping ")) return notice.text;
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> maintenance_keyword(std::string_view action) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kActions{
      {{"vacuum", "VACUUM"}, {"analyze", "ANALYZE"}, {"reindex", "REINDEX TABLE"}}};
  for (const auto& [name, keyword] : kActions)
    if (name == action) return keyword;
  return std::nullopt;
}

std::string maintenance_statement(std::string_view keyword, std::string_view schema,
                                  std::string_view table) {
  return fmt::format("{} {}.{}", keyword, db::quote_ident(schema), db::quote_ident(table));
}

Result<Json> run_maintenance(AppState& state, const std::string& connection_id,
                             const std::string& schema, const std::string& table,
                             const std::string& action) {
  return with_postgres(
      state, connection_id, refused("Maintenance is PostgreSQL-only"),
      [&](db::PgLive::Session& session) -> Result<Json> {
        for (const auto* name : {&schema, &table})
          if (auto ok = db::validate_object_name(*name, sql::Dialect::Postgres); !ok)
            return fail(std::move(ok.error()));
        auto keyword = maintenance_keyword(action);
        if (!keyword) return fail(fmt::format("Unknown maintenance action: {}", action));
        // ANALYZE and REINDEX would join the user's transaction and go with it.
        if (auto outside = outside_user_transaction(session); !outside)
          return fail(std::move(outside.error()));
        const std::string statement = maintenance_statement(*keyword, schema, table);
        // Only the statement is timed. VACUUM refuses to run inside a transaction,
        // so it goes alone over the simple protocol, which opens none of its own.
        session.take_notices();  // earlier ones are not this statement's
        const auto start = std::chrono::steady_clock::now();
        auto done = db::pg_exec_batch(session.conn(), statement);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!done) return fail(db::sanitize_error(done.error()));
        if (auto skipped = skipped_target(session.take_notices()))
          return fail(db::sanitize_error(*skipped));
        return to_json(MaintenanceResult{
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(),
            fmt::format("{} completed on {}.{}", *keyword, schema, table)});
      });
}

void register_maintenance_commands(Registry& registry) {
  registry.add(make_command<Inject::State>(
      "run_maintenance", Mode::Async, run_maintenance, arg<std::string>("connectionId"),
      arg<std::string>("schema"), arg<std::string>("table"), arg<std::string>("action")));
}

}  // namespace marovent::commands
