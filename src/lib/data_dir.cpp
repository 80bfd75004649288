/*
 * Works out the per-user directories from the XDG variables, HOME and fixed fallbacks, without
 * creating them.
 */
#include "lib/data_dir.hpp"

#include <cstdlib>

#include "util/app_identity.hpp"

namespace marovent {

namespace fs = std::filesystem;

Result<fs::path> xdg_base_dir(const char* variable_value, const char* home,
                              std::string_view fallback) {
  // A relative value is invalid by the desktop's rules and is ignored.
  if (variable_value && fs::path(variable_value).is_absolute()) return fs::path(variable_value);
  // With HOME=/home/u and the fallback ".cache" this gives /home/u/.cache; an empty or relative
  // HOME falls through to the error.
  if (home && fs::path(home).is_absolute()) return fs::path(home) / fallback;
  return fail("unknown path");
}

namespace {

Result<fs::path> app_dir(const char* variable, std::string_view fallback) {
  auto base = xdg_base_dir(std::getenv(variable), std::getenv("HOME"), fallback);
  if (!base) return base;
  return *base / kAppIdentifier;
}

}  // namespace

Result<fs::path> resolve_app_data_dir() {
  return app_dir("XDG_DATA_HOME", ".local/share");
}

Result<AppDirs> resolve_app_dirs() {
  auto data = resolve_app_data_dir();
  auto config = app_dir("XDG_CONFIG_HOME", ".config");
  auto cache = app_dir("XDG_CACHE_HOME", ".cache");
  // One unresolved directory fails the whole set, so a caller never gets a partly filled AppDirs.
  if (!data) return fail(data.error());
  if (!config) return fail(config.error());
  if (!cache) return fail(cache.error());
  // Logs sit inside the data directory, so they follow XDG_DATA_HOME.
  return AppDirs{*config, *data, *cache, *data / "logs"};
}

}  // namespace marovent
