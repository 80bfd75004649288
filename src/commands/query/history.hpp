#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/app_state.hpp"
#include "models/saved_query.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

// The query history and the saved queries: catalog work only, so an open connection is never
// needed and a connection id is just a key.
namespace marovent::commands {

using OptionalId = std::optional<std::string>;

Result<Json> get_query_history(AppState& state, const OptionalId& connection_id,
                               const std::optional<std::int64_t>& limit,
                               const std::optional<std::int64_t>& offset);
Result<Json> clear_query_history(AppState& state, const OptionalId& connection_id);
Result<Json> set_history_favorite(AppState& state, const std::string& id,
                                  const std::string& connection_id);

Result<Json> save_query(AppState& state, const OptionalId& connection_id, const std::string& name,
                        const std::string& query_text, const std::optional<std::string>& folder);
Result<Json> get_saved_queries(AppState& state, const OptionalId& connection_id);
Result<Json> update_saved_query(AppState& state, const std::string& id,
                                const UpdateSavedQueryPatch& patch);
Result<Json> delete_saved_query(AppState& state, const std::string& id);

}  // namespace marovent::commands
