#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string_view>

namespace marovent::shell {

// "#RRGGBB" as an opaque colour.
std::optional<GdkRGBA> parse_hex_colour(std::string_view text);

// Paints the window and the view behind the page, shown until the page paints over it.
void set_window_background(GtkWindow* window, WebKitWebView* view, const GdkRGBA& colour);

enum class Theme { Dark, Light };
// A fixed theme, or none to follow the desktop again.
void set_window_theme(std::optional<Theme> theme);
Theme current_theme();

}  // namespace marovent::shell
