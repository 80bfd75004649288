#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/app_handle.hpp"
#include "lib/registry.hpp"
#include "lib/run_event.hpp"
#include "runtime/executor.hpp"
#include "shell/asset_table.hpp"
#include "shell/close_guard.hpp"
#include "shell/plugins/fs_scope.hpp"
#include "shell/plugins/plugin_host.hpp"
#include "shell/reply_parts.hpp"

namespace marovent::shell {

using SetupHook = std::function<Result<void>(AppHandle&)>;
using RunEventHook = std::function<void(AppHandle&, RunEvent)>;

// What a shell is built from: the program passes its command table, assets and start-up
// hooks; a test passes its own.
struct ShellOptions {
  const Registry* registry = nullptr;
  const AssetTable* assets = nullptr;
  SetupHook setup = {};
  RunEventHook on_run_event = {};
  runtime::Executor* executor = &runtime::Executor::shared();
  // The folder of our web-process extension; empty: the one that came with the executable.
  std::filesystem::path web_extensions = {};
};

// The window "main" with its web view, the command bridge, the page's plug-in operations and
// the application handle the core sees. Lives on the main thread; gtk_init must have run.
class Shell final : public AppHandle {
 public:
  // Creates the window and starts loading the page, then runs the setup hook; its failure is
  // returned as the text "error encountered during setup hook: {}".
  static Result<std::unique_ptr<Shell>> start(ShellOptions options);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the main loop until the window is gone, then raises the exit event.
  void run_loop();

  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  bool automated() const { return automated_; }

  Result<std::filesystem::path> app_data_dir() const override;
  std::filesystem::path resource_dir() const override;
  void emit(const std::string& event, const Json& payload) override;
  AppState* state() const override { return state_.get(); }
  void register_state(std::shared_ptr<AppState> state) override;

  // Serves one message of the page's `ipc` handler: {cmd, args}.
  void handle_ipc(JSCValue* message, WebKitScriptMessageReply* reply);

 private:
  explicit Shell(ShellOptions options);
  void create_view();
  void create_window();
  void raise(RunEvent event);
  void close_window();
  void end_page();
  gboolean on_delete_event();

  ShellOptions options_;
  bool automated_ = false;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::vector<guint> end_signal_sources_;
  std::shared_ptr<AppState> state_;
  std::unique_ptr<FsScope> scope_;
  std::unique_ptr<CloseGuard> close_guard_;
  guint close_source_ = 0;
  std::unique_ptr<PluginHost> plugins_;
  // Goes with the shell: late replies and events from workers hold it weakly and find no shell.
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
  std::shared_ptr<ReplyParts> long_replies_ = std::make_shared<ReplyParts>();
};

}  // namespace marovent::shell
