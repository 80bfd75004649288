/*
 * Ties the names of the query commands to their handlers: running and cancelling, the history, and
 * saved queries. The argument readers are listed in the order of each handler's parameters after
 * the injected state, and the shared ones are built once at the top. Every command here is
 * registered as Mode::Async.
 */
#include "commands/registrations.hpp"
#include "commands/query/cancel.hpp"
#include "commands/query/history.hpp"
#include "commands/query/run.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_query_commands(Registry& registry) {
  // The same key is read in two ways: optional for the history and saved query commands that can
  // do without a connection, required for the others.
  const auto maybe_connection = arg<OptionalId>("connectionId");
  const auto connection = arg<std::string>("connectionId");
  const auto id = arg<std::string>("id");
  // Running and cancelling.
  const auto page = arg<std::optional<std::int64_t>>("page");
  const auto page_size = arg<std::optional<std::int64_t>>("pageSize");
  // Running and cancelling share this key, so the identifier given when a run starts can later
  // stop that run alone; without it, cancel_query addresses the whole connection.
  const auto run_id = arg<std::optional<std::string>>("runId");
  registry.add(make_command<Inject::State>("execute_query_multi", Mode::Async, execute_query_multi,
                                           connection, arg<std::string>("query"), page, page_size,
                                           run_id));
  registry.add(make_command<Inject::State>("execute_query", Mode::Async, execute_query, connection,
                                           arg<std::string>("query"), page, page_size, run_id));
  registry.add(
      make_command<Inject::State>("cancel_query", Mode::Async, cancel_query, connection, run_id));
  // The history.
  registry.add(make_command<Inject::State>(
      "get_query_history", Mode::Async, get_query_history, maybe_connection,
      arg<std::optional<std::int64_t>>("limit"), arg<std::optional<std::int64_t>>("offset")));
  registry.add(make_command<Inject::State>("clear_query_history", Mode::Async, clear_query_history,
                                           maybe_connection));
  // The entry's id comes first, then the connection; both are strings, so a swap would compile
  // unnoticed.
  registry.add(make_command<Inject::State>("set_history_favorite", Mode::Async,
                                           set_history_favorite, id, connection));
  // Saved queries.
  registry.add(make_command<Inject::State>("save_query", Mode::Async, save_query, maybe_connection,
                                           arg<std::string>("name"), arg<std::string>("queryText"),
                                           arg<std::optional<std::string>>("folder")));
  registry.add(make_command<Inject::State>("get_saved_queries", Mode::Async, get_saved_queries,
                                           maybe_connection));
  registry.add(make_command<Inject::State>("update_saved_query", Mode::Async, update_saved_query,
                                           id, arg<UpdateSavedQueryPatch>("patch")));
  registry.add(
      make_command<Inject::State>("delete_saved_query", Mode::Async, delete_saved_query, id));
}

}  // namespace marovent::commands
