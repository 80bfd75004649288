#pragma once

#include <filesystem>
#include <optional>

namespace marovent::shell {

// The folder of our web-process extension for the executable in `exe_dir`: web-extension
// beside it in the build tree, or lib/marovent/web-extension of the prefix it is installed
// under. WebKit loads every module in it into the page's process, so only these two, which
// come with the executable, are looked at. None when neither is there: the page then runs
// without it and keeps its memory until it allocates again.
std::optional<std::filesystem::path> find_web_extension_dir(const std::filesystem::path& exe_dir);

}  // namespace marovent::shell
