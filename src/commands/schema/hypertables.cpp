/*
 * Lists TimescaleDB hypertables and keeps "not available here" apart from failure. Another engine,
 * or a PostgreSQL database without the extension, gets a successful reply with a false flag and a
 * reason, while a failed catalog query fails the command.
 */
#include "commands/live/live_frame.hpp"
#include "commands/schema/schema_commands.hpp"
#include "db/schema/lists/pg_hypertables.hpp"
#include "models/pg_objects.hpp"

namespace marovent::commands {
namespace {

HypertableListResponse unavailable(std::string reason) {
  return HypertableListResponse{false, std::move(reason), {}};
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
      [&](db::PgLive::Session& session) -> Result<HypertableListResponse> {
        auto found = db::pg_hypertables(session, schema.value_or("public"));
        // Two layers are unwrapped: the outer one says whether the query worked, the inner one
        // whether the extension is there.
        if (!found) return fail(std::move(found.error()));
        if (!*found) return unavailable("TimescaleDB extension is not installed");
        return HypertableListResponse{true, std::nullopt, std::move(**found)};
      },
      [&](db::MySqlLive&) -> Result<HypertableListResponse> { return unavailable(kOtherEngine); });
  if (!reply) return fail(reply.error());
  // The branches share one typed response, so the conversion to JSON happens once, here.
  return to_json(*reply);
}

}  // namespace marovent::commands
