#include "shell/plugins/grants.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace marovent::shell {

namespace {

// The operations the window "main" is granted, as data: the default sets of each group plus
// the window changes and the file writes the interface needs. Closing, hiding, moving or
// resizing the window and every other file-system change are deliberately absent.
constexpr std::array kMainWindowGrants = {
    // application
    "plugin:app|name",
    "plugin:app|identifier",
    "plugin:app|version",
    "plugin:app|bundle_type",
    "plugin:app|supports_multiple_windows",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|shell_version",
    // dialogs
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // events
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // file system: queries, reads, creating a directory and writing a file (text or bytes)
    "plugin:fs|exists",
    "plugin:fs|mkdir",
    "plugin:fs|read_dir",
    "plugin:fs|read_file",
    "plugin:fs|read_text_file",
    "plugin:fs|read_text_file_lines",
    "plugin:fs|read_text_file_lines_next",
    "plugin:fs|write_text_file",
    "plugin:fs|write_file",
    // images, menus, tray, paths, resources: their default operations
    "plugin:image|new",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|new",
    "plugin:menu|append",
    "plugin:menu|prepend",
    "plugin:menu|insert",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|items",
    "plugin:menu|get",
    "plugin:menu|popup",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:menu|set_enabled",
    "plugin:menu|is_enabled",
    "plugin:menu|set_checked",
    "plugin:menu|is_checked",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_icon",
    "plugin:tray|new",
    "plugin:tray|get_by_id",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_menu",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_title",
    "plugin:tray|set_visible",
    "plugin:path|resolve_directory",
    "plugin:path|resolve",
    "plugin:path|normalize",
    "plugin:path|join",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|basename",
    "plugin:path|is_absolute",
    "plugin:resources|close",
    // web view: queries, the developer tools toggle, and giving the page's memory back, which
    // takes nothing and gives the page nothing more
    "plugin:webview|get_all_webviews",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|release_memory",
    // window: every query of its state, and of the changes only these four, and the close
    // guard: the page cannot close the window, only answer a close the user asked for
    "plugin:window|title",
    "plugin:window|theme",
    "plugin:window|scale_factor",
    "plugin:window|inner_position",
    "plugin:window|outer_position",
    "plugin:window|inner_size",
    "plugin:window|outer_size",
    "plugin:window|is_fullscreen",
    "plugin:window|is_minimized",
    "plugin:window|is_maximized",
    "plugin:window|is_focused",
    "plugin:window|is_decorated",
    "plugin:window|is_resizable",
    "plugin:window|is_maximizable",
    "plugin:window|is_minimizable",
    "plugin:window|is_closable",
    "plugin:window|is_visible",
    "plugin:window|is_enabled",
    "plugin:window|is_always_on_top",
    "plugin:window|current_monitor",
    "plugin:window|primary_monitor",
    "plugin:window|available_monitors",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|set_title",
    "plugin:window|set_theme",
    "plugin:window|set_background_color",
    "plugin:window|start_dragging",
    "plugin:window|guard_close",
    "plugin:window|answer_close",
    // URL opener
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
};

}  // namespace

bool is_granted(std::string_view window, std::string_view operation) {
  if (window != "main") return false;
  return std::find(kMainWindowGrants.begin(), kMainWindowGrants.end(), operation) !=
         kMainWindowGrants.end();
}

std::string access_denied_text(std::string_view operation, std::string_view window) {
  return fmt::format("{} not allowed: the window \"{}\" has no grant for it", operation, window);
}

}  // namespace marovent::shell
