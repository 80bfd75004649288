/*
 * Declares the folder commands that register_catalog_commands binds to their names; each takes the
 * application state, works on the store under its lock, and replies with JSON or an error.
 */
#pragma once

#include <string>
#include <vector>

#include "lib/app_state.hpp"
#include "models/folder.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

Result<Json> get_folders(AppState& state);
Result<Json> create_folder(AppState& state, const FolderInput& input);
Result<Json> update_folder(AppState& state, const std::string& id, const FolderInput& input);
Result<Json> delete_folder(AppState& state, const std::string& id);
Result<Json> add_folder_tags(AppState& state, const std::string& folder_id,
                             const std::vector<std::string>& tag_ids);

}  // namespace marovent::commands
