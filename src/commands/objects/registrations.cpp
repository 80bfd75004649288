/*
 * Ties the names of the schema object commands to their handlers. Each entry gives a command name,
 * the handler and one argument reader for each handler parameter that follows the injected state,
 * in the handler's own order. Readers used by several commands are built once at the top, so those
 * commands agree on the key and type. Every command here is registered as Mode::Async.
 */
#include "commands/registrations.hpp"
#include "commands/objects/inspection.hpp"
#include "commands/objects/objects_commands.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_objects_commands(Registry& registry) {
  const auto id = arg<std::string>("connectionId");
  const auto schema = arg<std::string>("schema");
  const auto object_type = arg<std::string>("objectType");
  const auto name = arg<std::string>("name");
  // Overloads and names that repeat from table to table are told apart by these two.
  const auto argument_types = arg<std::optional<std::vector<std::string>>>("argumentTypes");
  // Optional here, since only some objects need a table to be identified; the rebuild commands
  // further down read the same key as required.
  const auto table = arg<std::optional<std::string>>("table");
  registry.add(make_command<Inject::State>("get_tablespaces", Mode::Async, get_tablespaces, id));
  registry.add(make_command<Inject::State>("get_role_privileges", Mode::Async, get_role_privileges,
                                           id, arg<std::string>("role")));
  registry.add(make_command<Inject::State>("get_roles", Mode::Async, get_roles, id));
  registry.add(make_command<Inject::State>("get_available_extensions", Mode::Async,
                                           get_available_extensions, id));
  registry.add(make_command<Inject::State>("get_object_dependencies", Mode::Async,
                                           get_object_dependencies, id, schema, object_type, name,
                                           argument_types, table));
  // Registered with Inject::StateHandle, unlike the other commands here, so the two kinds are not
  // interchangeable when an entry is copied.
  registry.add(make_command<Inject::StateHandle>("get_object_ddl", Mode::Async, get_object_ddl, id,
                                                 schema, object_type, name, argument_types, table));
  registry.add(make_command<Inject::State>("search_objects", Mode::Async, search_objects, id,
                                           schema, arg<std::string>("query")));
  // The schema commands take the schema they act on from "name", not from "schema", which
  // elsewhere says where an object lives.
  registry.add(make_command<Inject::State>("drop_schema", Mode::Async, drop_schema, id, name,
                                           arg<bool>("cascade")));
  // Both names are plain strings, so swapping these two readers would still compile and would
  // rename in the wrong direction.
  registry.add(make_command<Inject::State>("rename_schema", Mode::Async, rename_schema, id,
                                           arg<std::string>("oldName"),
                                           arg<std::string>("newName")));
  registry.add(make_command<Inject::State>("create_schema", Mode::Async, create_schema, id, name));
  registry.add(make_command<Inject::State>("build_object_ddl", Mode::Async, build_object_ddl, id,
                                           arg<std::string>("kind"), arg<Json>("params")));
  // The rebuild commands always name their table.
  const auto rebuilt_table = arg<std::string>("table");
  // The column list is passed on as raw JSON, because each engine's branch of the handler does its
  // own reading of it.
  registry.add(make_command<Inject::State>("build_rebuild_script", Mode::Async,
                                           build_rebuild_script, id, schema, rebuilt_table,
                                           arg<Json>("newColumns")));
  registry.add(make_command<Inject::State>("get_table_rebuild_readiness", Mode::Async,
                                           get_table_rebuild_readiness, id, schema, rebuilt_table));
}

}  // namespace marovent::commands
