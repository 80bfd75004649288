#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace marovent::shell {

// The addresses the opener hands to the desktop: mailto:, tel:, http:// and https:// only.
bool opener_allows(std::string_view url);

// Opens an allowed address with the desktop's default handler.
Result<void> open_url(std::string_view url);

// Shows the file at `path` (resolved, inside the file scope) in its folder in the desktop's
// file manager; errors name it as the page did, `path_text`.
Result<void> reveal_item_in_dir(const std::filesystem::path& path, std::string_view path_text);

// The page script that sends link clicks meant for a browser to the opener.
extern const char* const kLinkOpenerScript;

}  // namespace marovent::shell
