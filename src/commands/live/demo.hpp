#pragma once

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {
class AppHandle;
class AppState;
}  // namespace marovent

namespace marovent::commands {

// Brings back a deleted demo connection; a current demo file keeps its data.
Result<Json> recreate_demo_db(AppState& state, AppHandle& app);

// Throws the demo file away and seeds a new one, closing the demo's live connection first.
Result<Json> regenerate_demo_db(AppState& state, AppHandle& app);

}  // namespace marovent::commands
