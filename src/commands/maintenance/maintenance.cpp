#include "commands/maintenance/maintenance.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <utility>

#include "commands/objects/frame.hpp"
#include "db/error_text.hpp"
#include "db/object_ddl/identifiers.hpp"
#include "db/sql_quote.hpp"
#include "models/objects.hpp"

namespace marovent::commands {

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
  return with_postgres(state, connection_id, refused("Maintenance is PostgreSQL-only"),
                       [&](db::PgLive::Session& session) -> Result<Json> {
                         for (const auto* name : {&schema, &table})
                           if (auto ok = db::validate_object_name(*name); !ok)
                             return fail(std::move(ok.error()));
                         auto keyword = maintenance_keyword(action);
                         if (!keyword)
                           return fail(fmt::format("Unknown maintenance action: {}", action));
                         // ANALYZE and REINDEX would join the user's transaction and go with it.
                         if (auto outside = outside_user_transaction(session); !outside)
                           return fail(std::move(outside.error()));
                         const std::string statement =
                             maintenance_statement(*keyword, schema, table);
                         // Only the statement is timed. VACUUM refuses to run inside a transaction,
                         // so it goes alone over the simple protocol, which opens none of its own.
                         const auto start = std::chrono::steady_clock::now();
                         auto done = db::pg_exec_batch(session.conn(), statement);
                         const auto elapsed = std::chrono::steady_clock::now() - start;
                         if (!done) return fail(db::sanitize_error(done.error()));
                         return to_json(MaintenanceResult{
                             std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(),
                             fmt::format("{} completed on {}.{}", *keyword, schema, table)});
                       });
}

}  // namespace marovent::commands
