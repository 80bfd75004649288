/*
 * Declares the tag commands, which work on the shared application state and report failure through
 * the Result rather than inside the JSON.
 */
#pragma once

#include <string>

#include "lib/app_state.hpp"
#include "models/tag.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

Result<Json> get_tags(AppState& state);
Result<Json> create_tag(AppState& state, const TagInput& input);
Result<Json> update_tag(AppState& state, const std::string& id, const TagInput& input);
Result<Json> delete_tag(AppState& state, const std::string& id);

}  // namespace marovent::commands
