/*
 * Answers the page's questions about the window and applies the few changes it may make, each as
 * an operation that replies before the call returns. The queries sit in one table registered by a
 * loop; the changes are separate functions, and those that take an argument read and check it
 * before they touch anything. Sizes and positions come from GTK in logical units and leave here
 * multiplied by the scale factor. No state is kept here: it lives in GTK, the window style code
 * and the close guard.
 */
#include <fmt/format.h>

#include "shell/plugins/plugin_host.hpp"
#include "shell/window_style.hpp"

namespace marovent::shell {

namespace {

// The page gets physical pixels: a view of 800 by 600 at scale 2 is reported as 1600 by 1200.
Json size_json(int width, int height, int scale) {
  return {{"width", width * scale}, {"height", height * scale}};
}

// The same scaling applies to the origin, so positions and sizes can be combined by the page
// without converting either.
Json position_json(int x, int y, int scale) {
  return {{"x", x * scale}, {"y", y * scale}};
}

// A window that is not realized has no GdkWindow yet. It then reads as having no flags set, so the
// queries for fullscreen, minimized and always on top answer false instead of failing.
GdkWindowState window_state(PluginContext& c) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(c.window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

int scale(PluginContext& c) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(c.window));
}

void add_queries(PluginHost& host) {
  using Query = Json (*)(PluginContext&);
  // The lambdas capture nothing, so they convert to plain function pointers and the table needs no
  // allocation.
  const std::pair<const char*, Query> queries[] = {
      {"plugin:window|title",
       [](PluginContext& c) -> Json {
         const char* title = gtk_window_get_title(c.window);
         // GTK gives null when no title was set; the page gets an empty string, so the reply is a
         // string in both cases.
         return title ? title : "";
       }},
      {"plugin:window|theme",
       [](PluginContext&) -> Json { return current_theme() == Theme::Dark ? "dark" : "light"; }},
      {"plugin:window|scale_factor", [](PluginContext& c) -> Json { return scale(c); }},
      {"plugin:window|inner_size",
       [](PluginContext& c) {
         // The inner size is that of the web view, not of the window around it.
         GtkWidget* view = GTK_WIDGET(c.view);
         return size_json(gtk_widget_get_allocated_width(view),
                          gtk_widget_get_allocated_height(view), scale(c));
       }},
      {"plugin:window|outer_size",
       [](PluginContext& c) {
         int w = 0, h = 0;
         gtk_window_get_size(c.window, &w, &h);
         return size_json(w, h, scale(c));
       }},
      {"plugin:window|inner_position",
       [](PluginContext& c) {
         int x = 0, y = 0;
         // Without a realized view there is no origin to ask for, and the position stays 0, 0.
         if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(c.view)))
           gdk_window_get_origin(gdk, &x, &y);
         return position_json(x, y, scale(c));
       }},
      {"plugin:window|outer_position",
       [](PluginContext& c) {
         int x = 0, y = 0;
         gtk_window_get_position(c.window, &x, &y);
         return position_json(x, y, scale(c));
       }},
      {"plugin:window|is_fullscreen",
       [](PluginContext& c) -> Json {
         return (window_state(c) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
       }},
      {"plugin:window|is_minimized",
       [](PluginContext& c) -> Json {
         return (window_state(c) & GDK_WINDOW_STATE_ICONIFIED) != 0;
       }},
      {"plugin:window|is_maximized",
       [](PluginContext& c) -> Json { return gtk_window_is_maximized(c.window) != 0; }},
      {"plugin:window|is_focused",
       [](PluginContext& c) -> Json { return gtk_window_is_active(c.window) != 0; }},
      {"plugin:window|is_decorated",
       [](PluginContext& c) -> Json { return gtk_window_get_decorated(c.window) != 0; }},
      {"plugin:window|is_resizable",
       [](PluginContext& c) -> Json { return gtk_window_get_resizable(c.window) != 0; }},
      {"plugin:window|is_maximizable", [](PluginContext&) -> Json { return true; }},
      {"plugin:window|is_minimizable", [](PluginContext&) -> Json { return true; }},
      {"plugin:window|is_closable",
       [](PluginContext& c) -> Json { return gtk_window_get_deletable(c.window) != 0; }},
      {"plugin:window|is_visible",
       [](PluginContext& c) -> Json { return gtk_widget_get_visible(GTK_WIDGET(c.window)) != 0; }},
      {"plugin:window|is_enabled",
       [](PluginContext& c) -> Json {
         return gtk_widget_get_sensitive(GTK_WIDGET(c.window)) != 0;
       }},
      {"plugin:window|is_always_on_top",
       [](PluginContext& c) -> Json { return (window_state(c) & GDK_WINDOW_STATE_ABOVE) != 0; }},
  };
  // Each closure copies its function pointer, so nothing refers to the table once this function
  // returns.
  for (auto [name, query] : queries) {
    host.add_sync(name,
                  [query](PluginContext& c, const Json&) -> Result<Json> { return query(c); });
  }
}

Result<Json> set_title(PluginContext& c, const Json& args) {
  auto title = plugin_arg<std::string>(args, "plugin:window|set_title", "title");
  if (!title) return fail(title.error());
  gtk_window_set_title(c.window, title->c_str());
  return Json(nullptr);
}

Result<Json> set_theme(PluginContext&, const Json& args) {
  // Two layers: the outer result says whether the argument could be read, the inner optional
  // whether it names a theme. Null is valid input and passes on as no chosen theme.
  auto theme = plugin_arg<std::optional<std::string>>(args, "plugin:window|set_theme", "theme");
  if (!theme) return fail(theme.error());
  if (!*theme) {
    set_window_theme(std::nullopt);
  } else if (**theme == "dark" || **theme == "light") {
    set_window_theme(**theme == "dark" ? Theme::Dark : Theme::Light);
  } else {
    // Names match exactly, so "Dark" ends here and the theme stays as it was.
    return fail(fmt::format("unknown theme {}: expected \"dark\", \"light\" or null", **theme));
  }
  return Json(nullptr);
}

Result<Json> set_background_color(PluginContext& c, const Json& args) {
  auto color = plugin_arg<std::string>(args, "plugin:window|set_background_color", "color");
  if (!color) return fail(color.error());
  // Parsed before anything is painted, so a malformed colour leaves the old background in place.
  auto rgba = parse_hex_colour(*color);
  if (!rgba) return fail(fmt::format("invalid colour {}: expected #RRGGBB", *color));
  set_window_background(c.window, c.view, *rgba);
  return Json(nullptr);
}

// Hands the pointer to the window manager to move the window, as a title-bar drag does.
Result<Json> start_dragging(PluginContext& c, const Json&) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(c.window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  // The page's call brings no GDK event with it, so what the drag needs is made up here: the
  // pointer's present position in root coordinates, button 1 as the primary button, and the
  // current time for the event's timestamp.
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(c.window, 1, x, y, GDK_CURRENT_TIME);
  return Json(nullptr);
}

// The page's work not committed yet: while guarded, a close of the window asks the page first.
Result<Json> guard_close(PluginContext& c, const Json& args) {
  auto guarded = plugin_arg<bool>(args, "plugin:window|guard_close", "guarded");
  if (!guarded) return fail(guarded.error());
  c.close_guard.set_guarded(*guarded);
  return Json(nullptr);
}

// The user's answer to the question a close asked: close the window or keep it.
Result<Json> answer_close(PluginContext& c, const Json& args) {
  auto close = plugin_arg<bool>(args, "plugin:window|answer_close", "close");
  if (!close) return fail(close.error());
  auto answered = c.close_guard.answer(*close);
  // An answer the guard does not accept reaches the page as an error; otherwise the reply is null.
  if (!answered) return fail(answered.error());
  return Json(nullptr);
}

}  // namespace

// Names must match the grant list letter for letter, since invoke refuses a registered name that
// has no grant. Registering a name twice replaces the earlier operation.
void register_window_plugin(PluginHost& host) {
  add_queries(host);
  host.add_sync("plugin:window|set_title", set_title);
  host.add_sync("plugin:window|set_theme", set_theme);
  host.add_sync("plugin:window|set_background_color", set_background_color);
  host.add_sync("plugin:window|start_dragging", start_dragging);
  host.add_sync("plugin:window|guard_close", guard_close);
  host.add_sync("plugin:window|answer_close", answer_close);
}

}  // namespace marovent::shell
