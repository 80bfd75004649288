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

// Seeds a new file next to `path` with `script` in one transaction, then puts it in place of
// `path` by one rename. Until that rename `path` is untouched, so a failure (or a crash) leaves
// the previous file, and a reader never sees a half-seeded one; no new file stays behind.
Result<void> write_seeded_file(const std::filesystem::path& path, std::string_view script);

}  // namespace marovent::demo
