#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace marovent {

// The user's base directories as the desktop defines them: the variable when it holds an
// absolute path, else `fallback` under the home directory; "unknown path" when neither is known.
// The environment values are passed in (null when unset) so the rule is testable.
Result<std::filesystem::path> xdg_base_dir(const char* variable_value, const char* home,
                                           std::string_view fallback);

// The per-user directories of this application: the base directory joined with the
// application identifier.
struct AppDirs {
  std::filesystem::path config;
  std::filesystem::path data;
  std::filesystem::path cache;
  std::filesystem::path log;
};

// XDG_DATA_HOME (else ~/.local/share) joined with the application identifier.
Result<std::filesystem::path> resolve_app_data_dir();
// All of them, read from the process environment.
Result<AppDirs> resolve_app_dirs();

}  // namespace marovent
