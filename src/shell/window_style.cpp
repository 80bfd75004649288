/*
 * Parses hex colours, paints a window and its web view in one colour, and sets or reads GTK's dark
 * preference. That preference lives in the default GtkSettings, which the whole program shares, so
 * a theme change is not limited to one window.
 */
#include "shell/window_style.hpp"

#include <fmt/format.h>

namespace marovent::shell {

std::optional<GdkRGBA> parse_hex_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned channels[3];
  for (int i = 0; i < 3; ++i) {
    unsigned value = 0;
    // The pairs start at offsets 1, 3 and 5: "#0A0A0B" gives 10, 10 and 11.
    for (char c : text.substr(1 + 2 * i, 2)) {
      int digit = g_ascii_xdigit_value(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    channels[i] = value;
  }
  return GdkRGBA{channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, 1.0};
}

void set_window_background(GtkWindow* window, WebKitWebView* view, const GdkRGBA& colour) {
  webkit_web_view_set_background_color(view, &colour);
  // One provider per window, replaced on each change.
  auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(window), "background"));
  if (!provider) {
    provider = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The window takes over our reference and releases it when it goes; the style context holds
    // its own.
    g_object_set_data_full(G_OBJECT(window), "background", provider, g_object_unref);
  }
  // The cast truncates, so adding 0.5 rounds to the nearest channel value. Doubled braces are
  // fmt's escape for literal ones.
  std::string css = fmt::format(
      "window {{ background-color: rgb({},{},{}); }}", static_cast<int>(colour.red * 255 + 0.5),
      static_cast<int>(colour.green * 255 + 0.5), static_cast<int>(colour.blue * 255 + 0.5));
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

namespace {

// The desktop's own preference, remembered before the first change.
gboolean desktop_prefers_dark() {
  static const gboolean value = [] {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
  }();
  return value;
}

}  // namespace

void set_window_theme(std::optional<Theme> theme) {
  // Asked even when a theme is given: the first call must store the desktop's value before the
  // line below overwrites it, so that an empty theme can restore it later.
  gboolean desktop = desktop_prefers_dark();
  gboolean dark = theme ? (*theme == Theme::Dark) : desktop;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

Theme current_theme() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  if (dark) return Theme::Dark;
  // With the preference off, the theme itself may still be a dark one, such as Adwaita-dark.
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
  bool dark_name = name && g_str_has_suffix(name, "-dark");
  g_free(name);
  return dark_name ? Theme::Dark : Theme::Light;
}

}  // namespace marovent::shell
