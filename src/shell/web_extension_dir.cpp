/*
 * Returns the first of two candidate folders that exists.
 */
#include "shell/web_extension_dir.hpp"

namespace marovent::shell {

std::optional<std::filesystem::path> find_web_extension_dir(const std::filesystem::path& exe_dir) {
  // For /usr/bin these are /usr/bin/web-extension and /usr/lib/marovent/web-extension, tried in
  // that order.
  const std::filesystem::path candidates[] = {
      exe_dir / "web-extension",
      exe_dir.parent_path() / "lib" / "marovent" / "web-extension",
  };
  for (const auto& dir : candidates) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return dir;
  }
  return std::nullopt;
}

}  // namespace marovent::shell
