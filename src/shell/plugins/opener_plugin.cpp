/*
 * Registers the opener's two operations with the host: each reads one string argument, passes it
 * on and turns the outcome into the page's reply.
 */
#include "shell/plugins/plugin_host.hpp"
#include "shell/plugins/url_opener.hpp"

namespace marovent::shell {

namespace {

// Success carries no value, so the page receives null; an error passes through as it is.
Result<Json> done(Result<void> outcome) {
  if (!outcome) return fail(outcome.error());
  return Json(nullptr);
}

}  // namespace

void register_opener_plugin(PluginHost& host) {
  host.add_sync("plugin:opener|open_url", [](PluginContext&, const Json& args) -> Result<Json> {
    auto url = plugin_arg<std::string>(args, "plugin:opener|open_url", "url");
    if (!url) return fail(url.error());
    return done(open_url(*url));
  });
  host.add_sync(
      "plugin:opener|reveal_item_in_dir", [](PluginContext&, const Json& args) -> Result<Json> {
        auto path = plugin_arg<std::string>(args, "plugin:opener|reveal_item_in_dir", "path");
        if (!path) return fail(path.error());
        return done(reveal_item_in_dir(*path));
      });
}

}  // namespace marovent::shell
