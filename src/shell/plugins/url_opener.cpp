#include "shell/plugins/url_opener.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "shell/plugins/plugin_host.hpp"
#include "util/ascii.hpp"

namespace marovent::shell {

namespace {

std::string lower_prefix(std::string_view text, std::size_t n) {
  return ascii_lower(text.substr(0, std::min(n, text.size())));
}

std::string gerror_text(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

Result<Json> done(Result<void> outcome) {
  if (!outcome) return fail(outcome.error());
  return Json(nullptr);
}

}  // namespace

bool opener_allows(std::string_view url) {
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.size() > prefix.size() && lower_prefix(url, prefix.size()) == prefix) return true;
  }
  return false;
}

Result<void> open_url(std::string_view url) {
  // The address itself stays out of the error: it may carry credentials.
  if (!opener_allows(url))
    return fail(
        "the address was not opened: only mailto:, tel:, http:// and https:// "
        "addresses may be opened");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error))
    return fail(fmt::format("failed to open the address: {}", gerror_text(error)));
  return {};
}

Result<void> reveal_item_in_dir(const std::filesystem::path& path, std::string_view path_text) {
  std::error_code ec;
  if (!path.is_absolute() || !std::filesystem::exists(path, ec))
    return fail(fmt::format("cannot reveal {}: no such file or directory", path_text));
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  std::string item_uri = uri;
  g_free(uri);

  // The desktop's file manager interface selects the item; without one, open its folder.
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus) {
    const char* uris[] = {item_uri.c_str(), nullptr};
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (result) {
      g_variant_unref(result);
      return {};
    }
  }
  GFile* parent = g_file_new_for_path(path.parent_path().c_str());
  char* parent_uri = g_file_get_uri(parent);
  g_object_unref(parent);
  bool ok = g_app_info_launch_default_for_uri(parent_uri, nullptr, &error);
  g_free(parent_uri);
  if (!ok) return fail(fmt::format("cannot reveal {}: {}", path_text, gerror_text(error)));
  return {};
}

// Runs after the page's own handlers (bubbling to window), so a click the page handled is left
// alone; only primary clicks without Meta or Alt, on links meant for a new window (target
// "_blank", or Ctrl/Shift held), to an address the opener accepts.
const char* const kLinkOpenerScript = R"JS((function () {
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = event.target && event.target.closest ? event.target.closest("a") : null;
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    var protocol;
    try { protocol = new URL(link.href).protocol; } catch (e) { return; }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(protocol) < 0) return;
    event.preventDefault();
    window.webkit.messageHandlers.ipc.postMessage({
      cmd: "plugin:opener|open_url", args: { url: link.href }
    }).catch(function () {});
  });
})();)JS";

void register_opener_plugin(PluginHost& host) {
  host.add_sync("plugin:opener|open_url", [](PluginContext&, const Json& args) -> Result<Json> {
    auto url = plugin_arg<std::string>(args, "plugin:opener|open_url", "url");
    if (!url) return fail(url.error());
    return done(open_url(*url));
  });
  // The scope of file access, checked before anything is looked at: outside it, a file that is
  // there and one that is not get the same refusal.
  host.add_sync("plugin:opener|reveal_item_in_dir",
                [](PluginContext& context, const Json& args) -> Result<Json> {
                  auto path =
                      plugin_arg<std::string>(args, "plugin:opener|reveal_item_in_dir", "path");
                  if (!path) return fail(path.error());
                  auto target = context.scope.check(*path);
                  if (!target) return fail(target.error());
                  return done(reveal_item_in_dir(*target, *path));
                });
}

}  // namespace marovent::shell
