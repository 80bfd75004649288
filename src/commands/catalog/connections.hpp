#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"
#include "lib/registry.hpp"
#include "models/connection.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// The saved connections, by name. The first request takes the read made ahead at start-up when
// the catalog has not changed since.
Result<JsonText> get_connections(AppState& state);
// Reads the saved connections as get_connections answers them and holds the reply for the
// page's first request, which comes while the page loads. A failure holds nothing: the request
// then reads and reports it itself.
void read_connections_ahead(AppState& state);
Result<Json> create_connection(AppState& state, const ConnectionInput& input);
Result<Json> update_connection(AppState& state, const std::string& id,
                               const ConnectionInput& input);
// The catalog row first; then, the store lock released, the three secrets (their failures
// ignored: the connection is gone either way); then its live connection, cancel handle and SSH
// tunnel. On the executor, as the keychain commands: the Secret Service may wait for an unlock.
Result<Json> delete_connection(AppState& state, AppHandle& app, const std::string& id);
Result<Json> add_connection_tags(AppState& state, const std::string& connection_id,
                                 const std::vector<std::string>& tag_ids);
Result<Json> set_connection_favorite(AppState& state, const std::string& connection_id,
                                     bool favorite);

Result<Json> record_recent_connection(AppState& state, const std::string& connection_id);
Result<Json> get_recent_connections(AppState& state, std::int64_t limit);
Result<Json> clear_recent_connections(AppState& state);

}  // namespace marovent::commands
