/*
 * Keeps the operations in a map by name and serves each call from the page with one reply
 * callback, which an operation may keep and use after invoke has returned.
 */
#include "shell/plugins/plugin_host.hpp"

#include <exception>

#include <fmt/format.h>

#include "shell/plugins/grants.hpp"

namespace marovent::shell {

void PluginHost::add(std::string name, PluginOperation operation) {
  operations_.insert_or_assign(std::move(name), std::move(operation));
}

void PluginHost::add_sync(std::string name, SyncPluginOperation operation) {
  add(std::move(name),
      [operation = std::move(operation)](PluginContext& context, const Json& args,
                                         PluginReply reply) { reply(operation(context, args)); });
}

void PluginHost::invoke(std::string_view window, const std::string& name, const Json& args,
                        PluginReply reply) {
  // Checked before the lookup, so an ungranted name gets the same refusal whether or not it is
  // registered.
  if (!is_granted(window, name)) {
    reply(fail(access_denied_text(name, window)));
    return;
  }
  auto it = operations_.find(name);
  if (it == operations_.end()) {
    reply(fail(fmt::format("{} is not available in this program", name)));
    return;
  }
  try {
    // reply is copied here, not moved, because the handler below still needs it.
    it->second(context_, args, reply);
  } catch (const std::exception& e) {
    reply(fail(fmt::format("internal error in {}: {}", name, e.what())));
  }
}

}  // namespace marovent::shell
