/*
 * Fills the registry with the schema-inspection commands, tying each handler to the argument names
 * it reads. The fixed commands are written out one by one, while the PostgreSQL object lists come
 * from a table and share one handler. Nothing is queried here; the handlers do their work when a
 * command is called.
 */
#include "commands/registrations.hpp"
#include "commands/schema/pg_objects.hpp"
#include "commands/schema/schema_commands.hpp"
#include "commands/schema/table_ddl.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_schema_commands(Registry& registry) {
  const auto id = arg<std::string>("connectionId");
  const auto schema = arg<std::optional<std::string>>("schema");
  registry.add(make_command<Inject::State>("get_databases", Mode::Async, get_databases, id));
  registry.add(make_command<Inject::State>("get_schemas", Mode::Async, get_schemas, id));
  registry.add(make_command<Inject::State>("get_tables", Mode::Async, get_tables, id, schema));
  registry.add(make_command<Inject::State>("get_table_columns", Mode::Async, get_table_columns, id,
                                           arg<std::string>("schema"), arg<std::string>("table")));
  registry.add(make_command<Inject::StateHandle>("get_table_ddl", Mode::Async, get_table_ddl, id,
                                                 arg<std::string>("schema"),
                                                 arg<std::string>("table")));
  registry.add(
      make_command<Inject::State>("get_hypertables", Mode::Async, get_hypertables, id, schema));
  for (const PgObjectCommand& command : pg_object_commands()) {
    // The lambda holds a reference to the table entry, not a copy, so the entries behind the span
    // must outlive the registered commands.
    auto run = [&command](AppState& state, const std::string& connection_id,
                          const std::optional<std::string>& in_schema) {
      return list_pg_objects(state, command, connection_id, in_schema);
    };
    if (command.list().takes_schema) {
      registry.add(
          make_command<Inject::State>(std::string(command.command), Mode::Async, run, id, schema));
    } else {
      // A family that takes no schema is registered without that argument, and nullopt fills the
      // gap. The wrapper copies run because the local ends with this loop pass.
      registry.add(make_command<Inject::State>(
          std::string(command.command), Mode::Async,
          [run](AppState& state, const std::string& connection_id) {
            return run(state, connection_id, std::nullopt);
          },
          id));
    }
  }
}

}  // namespace marovent::commands
