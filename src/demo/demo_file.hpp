#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace marovent {
class AppHandle;
}

namespace marovent::demo {

// The demonstration database lives next to the catalog in the application data directory,
// which is created (with its parents) when missing.
Result<std::filesystem::path> demo_db_path(AppHandle& app);

// A file is current when its user version is above 2; anything unreadable is not current.
// Only an open that fails outright is an error.
Result<bool> demo_file_is_current(const std::filesystem::path& path);

// Keeps a current file with whatever the user changed in it; replaces an outdated or
// unreadable one, and creates a missing one, seeded with the demonstration dataset.
Result<void> ensure_demo_file(const std::filesystem::path& path);

// Creates the file at `path` (which must not exist) and runs `script` on it in one
// transaction. A script that fails part-way leaves no file behind, so a later start does not
// take a half-seeded file for a current one.
Result<void> create_seeded_file(const std::filesystem::path& path, std::string_view script);

// Deletes the file if it exists; the error is the operating system's text.
Result<void> remove_demo_file(const std::filesystem::path& path);

}  // namespace marovent::demo
