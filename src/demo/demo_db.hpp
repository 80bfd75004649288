#pragma once

#include <filesystem>
#include <string_view>

#include "store/store.hpp"
#include "util/poisonable.hpp"
#include "util/result.hpp"

namespace marovent {
class AppHandle;
class AppState;
}  // namespace marovent

namespace marovent::demo {

// The saved connection that points at the demonstration database is recognised by this exact
// name alone.
inline constexpr std::string_view kDemoConnectionName = "Marovent Demo (SQLite)";

// Creates the demo connection unless a saved connection already bears its name. The store lock
// is released between the look-up and the insert.
Result<void> ensure_demo_connection(Poisonable<Store>& store, const std::filesystem::path& path);

// Start-up and recreate_demo_db: the demo file (kept when current, else built) and then its
// connection.
Result<void> ensure_demo_db(AppHandle& app, Poisonable<Store>& store);

// regenerate_demo_db: closes the demo's live connection, puts a freshly seeded file in place
// of the old one and re-creates the demo connection when it is missing.
Result<void> regenerate_demo(AppState& state, AppHandle& app);

// Closes the demo connection's live connection, if it is open, and forgets its cancel handle so
// that a cancel request cannot reach a closed connection.
Result<void> disconnect_demo_pool(AppState& state);

}  // namespace marovent::demo
