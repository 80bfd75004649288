/*
 * Answers the page's questions about the program with values fixed at registration, so these
 * handlers read neither their context nor their arguments.
 */
#include "shell/plugins/plugin_host.hpp"
#include "util/app_identity.hpp"

namespace marovent::shell {

void register_app_plugin(PluginHost& host) {
  auto constant = [](Json value) {
    // The value is captured by copy and outlives this function; each call returns another copy.
    return [value](PluginContext&, const Json&) -> Result<Json> { return value; };
  };
  host.add_sync("plugin:app|name", constant(kProductName));
  host.add_sync("plugin:app|version", constant(kVersion));
  host.add_sync("plugin:app|identifier", constant(kAppIdentifier));
  host.add_sync("plugin:app|shell_version", constant(kVersion));
  // Not installed from a package bundle of our own.
  host.add_sync("plugin:app|bundle_type", constant(nullptr));
  host.add_sync("plugin:app|supports_multiple_windows", constant(false));
}

}  // namespace marovent::shell
