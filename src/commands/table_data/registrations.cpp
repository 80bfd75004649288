/*
 * Registers three commands that read table contents: a page of rows, one cell, and the row a
 * foreign key points at. Each registration ties a command name to a handler and to the named
 * arguments that fill the handler's parameters.
 */
#include "commands/registrations.hpp"
#include "commands/table_data/table_data.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_table_data_commands(Registry& registry) {
  // These three descriptors are shared by the registrations below, so the argument names are
  // spelled once.
  const auto id = arg<std::string>("connectionId");
  const auto schema = arg<std::string>("schema");
  const auto table = arg<std::string>("table");
  registry.add(make_command<Inject::State>(
      "get_table_data", Mode::Async, get_table_data, id, schema, table,
      arg<std::optional<std::int64_t>>("page"), arg<std::optional<std::int64_t>>("pageSize"),
      arg<std::optional<std::vector<FilterRule>>>("filters"),
      arg<std::optional<std::vector<SortRule>>>("sorts"), arg<std::optional<bool>>("countRows")));
  // The descriptors follow the handler's parameter order after the injected state, so reordering
  // either side means reordering both.
  registry.add(make_command<Inject::State>("get_cell_value", Mode::Async, get_cell_value, id,
                                           schema, table, arg<std::string>("column"),
                                           arg<Json>("key")));
  registry.add(make_command<Inject::State>("get_fk_preview", Mode::Async, get_fk_preview, id,
                                           schema, table, arg<std::string>("column"),
                                           arg<std::string>("value")));
}

}  // namespace marovent::commands
