/*
 * Serves the query history and the saved queries from the store. Each command runs a catalog
 * function inside with_store and turns the result, or its error, into the reply. History entries
 * are recorded through state.history, apart from the store calls here, so the history commands
 * flush it before they touch the store. Saved queries are written directly and need no flush.
 */
#include "commands/query/history.hpp"

#include <vector>

#include "commands/catalog/catalog_reply.hpp"
#include "store/history.hpp"
#include "store/saved_queries.hpp"

namespace marovent::commands {

namespace {

// Fields are filled by position, so the order here has to follow the declaration of
// SavedQueryCommand. The row is taken by value because its strings are moved out.
SavedQueryCommand to_command(SavedQueryRow row) {
  return {std::move(row.id),         std::move(row.connection_id), std::move(row.name),
          std::move(row.query_text), std::move(row.folder),        std::move(row.created_at),
          std::move(row.updated_at)};
}

}  // namespace

Result<Json> get_query_history(AppState& state, const OptionalId& connection_id,
                               const std::optional<std::int64_t>& limit,
                               const std::optional<std::int64_t>& offset) {
  state.history.flush();  // every run that has replied is listed
  return reply(with_store(state, [&](Store& s) {
    // Without arguments this asks for 50 entries from offset 0; a limit of 20 with an offset of 40
    // skips 40 and asks for the next 20. Neither value is range-checked here.
    return catalog::get_query_history(s, connection_id, limit.value_or(50), offset.value_or(0));
  }));
}

Result<Json> clear_query_history(AppState& state, const OptionalId& connection_id) {
  state.history.flush();  // nothing recorded before the clear comes back after it
  return reply(
      with_store(state, [&](Store& s) { return catalog::clear_query_history(s, connection_id); }));
}

Result<Json> set_history_favorite(AppState& state, const std::string& id,
                                  const std::string& connection_id) {
  // An entry still waiting to be written could not be found by its id.
  state.history.flush();
  return reply(with_store(
      state, [&](Store& s) { return catalog::set_history_favorite(s, id, connection_id); }));
}

Result<Json> save_query(AppState& state, const OptionalId& connection_id, const std::string& name,
                        const std::string& query_text, const std::optional<std::string>& folder) {
  auto saved = with_store(state, [&](Store& s) {
    // A missing folder is stored as the empty string, so the two cannot be told apart afterwards.
    return catalog::save_query(s, connection_id, name, query_text, folder.value_or(""));
  });
  if (!saved) return fail(std::move(saved.error()));
  return to_json(to_command(std::move(*saved)));
}

Result<Json> get_saved_queries(AppState& state, const OptionalId& connection_id) {
  auto rows =
      with_store(state, [&](Store& s) { return catalog::list_saved_queries(s, connection_id); });
  if (!rows) return fail(std::move(rows.error()));
  std::vector<SavedQueryCommand> queries;
  queries.reserve(rows->size());
  // Each row is moved from, so rows must not be used after this loop.
  for (auto& row : *rows) queries.push_back(to_command(std::move(row)));
  return to_json_array(queries);
}

Result<Json> update_saved_query(AppState& state, const std::string& id,
                                const UpdateSavedQueryPatch& patch) {
  return reply(with_store(state, [&](Store& s) {
    return catalog::update_saved_query(s, id, patch.name, patch.query_text, patch.folder);
  }));
}

Result<Json> delete_saved_query(AppState& state, const std::string& id) {
  return reply(with_store(state, [&](Store& s) { return catalog::delete_saved_query(s, id); }));
}

}  // namespace marovent::commands
