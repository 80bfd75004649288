/*
 * Builds the schema graph reply for one connection. The schema name and the limit are checked
 * first, then with_live passes the work to the SQLite or PostgreSQL graph builder, and the
 * finished graph is turned into JSON. MySQL connections get an error instead.
 */
#include <fmt/format.h>

#include <cstdint>

#include "commands/live/live_frame.hpp"
#include "commands/registrations.hpp"
#include "commands/schema_graph/schema_graph.hpp"
#include "db/schema/graph/pg_graph.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

// Searches for each refused sequence anywhere in the name, and one hit is enough: "my-schema"
// passes, "my--schema" is refused.
Result<void> validate_schema_name(std::string_view name) {
  if (name.empty()) return fail("Schema name cannot be empty");
  for (std::string_view refused : {";", "--", "/*", "'", "\"", "\\"})
    if (name.find(refused) != std::string_view::npos)
      return fail(fmt::format("Invalid schema name: {}", name));
  return {};
}

Result<Json> get_schema_graph(AppState& state, const std::string& connection_id,
                              const std::optional<std::string>& schema,
                              const std::optional<std::string>& after,
                              std::optional<std::int64_t> limit) {
  const GraphPage page{after, limit};
  std::string name = schema.value_or("public");
  // Checked before the connection is looked up: a refused name or page touches nothing.
  if (auto valid = validate_schema_name(name); !valid) return fail(valid.error());
  // A limit of 0 or below is refused, while an absent one skips the check and reaches the builders
  // as nullopt.
  if (page.limit && *page.limit < 1) return fail(fmt::format("Invalid limit: {}", *page.limit));
  auto graph = with_live(
      state, connection_id, LiveUse::Read,
      [&](db::SqliteConnection& connection) {
        return db::build_sqlite_schema_graph(connection, name, page);
      },
      [&](db::PgLive::Session& session) { return db::build_pg_schema_graph(session, name, page); },
      [](db::MySqlLive&) -> Result<SchemaGraph> {
        return fail("Schema visualizer not supported for MySQL");
      });
  // Refusals by a builder and failures to reach the connection both arrive here and are passed on
  // unchanged.
  if (!graph) return fail(graph.error());
  return to_json(*graph);
}

void register_schema_graph_commands(Registry& registry) {
  registry.add(make_command<Inject::State>(
      "get_schema_graph", Mode::Async, get_schema_graph, arg<std::string>("connectionId"),
      arg<std::optional<std::string>>("schema"), arg<std::optional<std::string>>("after"),
      arg<std::optional<std::int64_t>>("limit")));
}

}  // namespace marovent::commands
