#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "lib/command_args.hpp"
#include "runtime/executor.hpp"
#include "shell/close_guard.hpp"
#include "shell/plugins/fs_scope.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::shell {

// What plug-in operations act on.
struct PluginContext {
  GtkWindow* window;
  WebKitWebView* view;
  FsScope& scope;
  CloseGuard& close_guard;
  // Where work that may block (the saves) runs, away from the main thread.
  runtime::Executor& executor;
};

// Called once, on the main thread.
using PluginReply = std::function<void(Result<Json>)>;
using PluginOperation = std::function<void(PluginContext&, const Json& args, PluginReply)>;
using SyncPluginOperation = std::function<Result<Json>(PluginContext&, const Json& args)>;

// The shell's own operations, called by the page under "plugin:<group>|<name>".
class PluginHost {
 public:
  explicit PluginHost(PluginContext context) : context_(context) {}

  void add(std::string name, PluginOperation operation);
  void add_sync(std::string name, SyncPluginOperation operation);

  // Serves one call from the page in `window`: refused unless granted, then run.
  void invoke(std::string_view window, const std::string& name, const Json& args,
              PluginReply reply);

 private:
  PluginContext context_;
  std::map<std::string, PluginOperation, std::less<>> operations_;
};

// Reads one argument of a plug-in operation by the bridge's own argument rules.
template <class T>
Result<T> plugin_arg(const Json& args, std::string_view operation, std::string_view key) {
  return extract_arg<T>(args, operation, key);
}

void register_opener_plugin(PluginHost& host);
void register_fs_plugin(PluginHost& host);
void register_dialog_plugin(PluginHost& host);
void register_window_plugin(PluginHost& host);
void register_app_plugin(PluginHost& host);
void register_webview_plugin(PluginHost& host);

}  // namespace marovent::shell
