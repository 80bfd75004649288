#include "shell/shell.hpp"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include "lib/data_dir.hpp"
#include "lib/dispatch.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/automation.hpp"
#include "shell/helper_reaper.hpp"
#include "shell/ipc_message.hpp"
#include "shell/ipc_reply.hpp"
#include "shell/main_thread.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/plugins/url_opener.hpp"
#include "shell/startup_trace.hpp"
#include "shell/user_script.hpp"
#include "shell/web_extension_dir.hpp"
#include "shell/web_view_settings.hpp"
#include "shell/window_style.hpp"
#include "util/app_identity.hpp"

namespace marovent::shell {

namespace {

constexpr const char* kWindowLabel = "main";
constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr const char* kBackground = "#0A0A0B";

// The signals that ask a program to end: from the session, a terminal (^C) or a closed terminal.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* message,
                        WebKitScriptMessageReply* reply, gpointer shell) {
  static_cast<Shell*>(shell)->handle_ipc(message, reply);
  return TRUE;
}

std::vector<std::filesystem::path> scope_roots() {
  auto dirs = resolve_app_dirs();
  if (!dirs) return {};
  return {dirs->config, dirs->data, dirs->cache, dirs->log};
}

// The script that hands one event to the page's dispatcher, if it has one.
std::string event_script(const std::string& event, const Json& payload) {
  // ASCII-only JSON is also valid JavaScript source, whatever the payload holds.
  auto literal = [](const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
  };
  return fmt::format("window.__maroventEvent && window.__maroventEvent({}, {});",
                     literal(Json(event)), literal(payload));
}

}  // namespace

Shell::Shell(ShellOptions options) : options_(std::move(options)) {}

Result<std::unique_ptr<Shell>> Shell::start(ShellOptions options) {
  mark_main_thread();
  std::unique_ptr<Shell> shell(new Shell(std::move(options)));
  shell->create_view();
  trace_milestone("view-created");
  shell->create_window();
  trace_milestone("window-shown");
  // The set-up step runs before the page's load, which is what launches the web process: a
  // main thread kept busy just after that launch holds the web process's start back by about
  // half a second, far more than the step itself takes (a few ms on a usual start, some tens
  // on the first, which seeds the demo).
  if (shell->options_.setup) {
    auto setup = shell->options_.setup(*shell);
    if (!setup) return fail(fmt::format("error encountered during setup hook: {}", setup.error()));
    trace_milestone("setup-done");
  }
  webkit_web_view_load_uri(shell->view_, kAppUrl);
  shell->raise(RunEvent::Ready);
  return shell;
}

void Shell::create_view() {
  automated_ = automation_requested();
  context_ = make_web_context();
  // Before the page's process starts, which loads it.
  auto extensions = options_.web_extensions.empty() ? find_web_extension_dir(resource_dir())
                                                    : std::optional(options_.web_extensions);
  if (extensions) webkit_web_context_set_web_extensions_directory(context_, extensions->c_str());
  install_context_trace(context_);
  reap_helpers_of(context_);
  register_asset_scheme(context_, *options_.assets);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
  add_document_start_script(content, kLinkOpenerScript);

  WebKitSettings* settings = make_web_view_settings();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content, "settings", settings,
                                       "is-controlled-by-automation", automated_, nullptr));
  g_object_unref(settings);
  install_startup_trace(view_, content);
  g_object_unref(content);
  install_navigation_policy(view_);
  if (automated_) {
    allow_automation(context_, view_);
    // A driver session ends by closing the view: end the program with it.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(+[](Shell* self) { self->close_window(); }),
                             this);
  }
  // Otherwise the page cannot close the window: its "close" request goes unanswered.
}

void Shell::create_window() {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  gtk_widget_set_name(GTK_WIDGET(window_), kWindowLabel);
  gtk_window_set_title(window_, kProductName);
  // The installed icon (share/icons/hicolor/scalable/apps), named like the desktop entry.
  gtk_window_set_icon_name(window_, kAppIdentifier);
  gtk_window_set_default_size(window_, kWidth, kHeight);
  gtk_window_set_resizable(window_, TRUE);
  set_window_background(window_, view_, *parse_hex_colour(kBackground));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // Closing the window ends the program, unless the page holds uncommitted work: then the
  // page asks the user first, and its answer closes the window or keeps it.
  close_guard_ = std::make_unique<CloseGuard>([this] {
    if (close_source_) return;
    // After the answer's reply has gone back, never from inside the message that answers.
    close_source_ = g_idle_add(
        +[](gpointer shell) -> gboolean {
          auto* self = static_cast<Shell*>(shell);
          self->close_source_ = 0;
          self->close_window();
          return G_SOURCE_REMOVE;
        },
        this);
  });
  g_signal_connect_swapped(window_, "delete-event",
                           G_CALLBACK(+[](Shell* self) { return self->on_delete_event(); }), this);
  // A new page, or none, guards nothing the old one guarded.
  g_signal_connect_swapped(view_, "web-process-terminated",
                           G_CALLBACK(+[](Shell* self) { self->close_guard_->page_gone(); }), this);
  g_signal_connect_swapped(view_, "load-changed",
                           G_CALLBACK(+[](Shell* self, WebKitLoadEvent event) {
                             if (event == WEBKIT_LOAD_COMMITTED) self->close_guard_->page_gone();
                           }),
                           this);
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](Shell* self) {
                             if (self->loop_) g_main_loop_quit(self->loop_);
                           }),
                           this);

  // A signal to end ends the program as closing the window does, so that the jobs' tools end
  // and what they half wrote is removed. GLib takes the signal into the main loop (through a
  // pipe of its own), never doing the work in a signal handler; once the loop is ending, a
  // further signal changes nothing.
  for (int signal : kEndSignals)
    end_signal_sources_.push_back(g_unix_signal_add(
        signal,
        +[](gpointer shell) -> gboolean {
          auto* self = static_cast<Shell*>(shell);
          if (self->loop_ && g_main_loop_is_running(self->loop_)) self->close_window();
          return G_SOURCE_CONTINUE;
        },
        this));

  scope_ = std::make_unique<FsScope>(scope_roots());
  plugins_ = std::make_unique<PluginHost>(
      PluginContext{window_, view_, *scope_, *close_guard_, *options_.executor});
  register_opener_plugin(*plugins_);
  register_fs_plugin(*plugins_);
  register_dialog_plugin(*plugins_);
  register_window_plugin(*plugins_);
  register_app_plugin(*plugins_);
  register_webview_plugin(*plugins_);

  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

Shell::~Shell() {
  for (guint source : end_signal_sources_) g_source_remove(source);
  if (close_source_) g_source_remove(close_source_);
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }
  if (context_) g_object_unref(context_);
  if (loop_) g_main_loop_unref(loop_);
}

void Shell::run_loop() {
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
  raise(RunEvent::Exit);
}

gboolean Shell::on_delete_event() {
  if (!close_guard_->request(webkit_web_view_get_is_web_process_responsive(view_))) {
    emit("close-requested", Json::object());
    return TRUE;
  }
  end_page();
  raise(RunEvent::ExitRequested);
  return FALSE;
}

void Shell::close_window() {
  end_page();
  raise(RunEvent::ExitRequested);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void Shell::end_page() {
  // A page busy with a long script would keep its process, and its memory, while the program
  // finishes its exit.
  webkit_web_view_terminate_web_process(view_);
}

void Shell::raise(RunEvent event) {
  if (options_.on_run_event) options_.on_run_event(*this, event);
}

void Shell::handle_ipc(JSCValue* message, WebKitScriptMessageReply* webkit_reply) {
  char* text = jsc_value_to_json(message, 0);
  // The page sends the arguments as their JSON text: WebKit hands a string over in a moment,
  // while an object of some size takes it tens of milliseconds to walk, on the page's thread.
  auto read = read_ipc_message(text ? text : "");
  g_free(text);
  const bool part = read && read->cmd == kReplyPartCommand;
  ReplyFn reply = make_ipc_reply(webkit_reply, jsc_value_get_context(message), lifetime_,
                                 long_replies_, part ? ReplyText::Part : ReplyText::Json);
  if (!read) return reply(fail(std::move(read.error())));
  std::string name = std::move(read->cmd);
  Json args = std::move(read->args);

  if (part) return reply(long_replies_->take(args));
  if (name.starts_with("plugin:")) {
    plugins_->invoke(kWindowLabel, name, args, [reply](Result<Json> outcome) {
      if (!outcome) return reply(fail(std::move(outcome.error())));
      reply(outcome->dump(-1, ' ', false, Json::error_handler_t::replace));
    });
    return;
  }
  if (startup_trace_enabled() && name == "get_connections") {
    trace_milestone("get-connections-asked");
    reply = [reply = std::move(reply)](Result<std::string> outcome) {
      trace_milestone("get-connections-answered");
      reply(std::move(outcome));
    };
  }
  CommandContext ctx{state_.get(), this};
  if (!dispatch_command(*options_.registry, ctx, {name, std::move(args)}, reply,
                        *options_.executor))
    reply(fail(command_not_found_text(name)));
}

Result<std::filesystem::path> Shell::app_data_dir() const {
  return resolve_app_data_dir();
}

std::filesystem::path Shell::resource_dir() const {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

void Shell::register_state(std::shared_ptr<AppState> state) {
  // Start-up registers the state once the catalog is open.
  trace_milestone("catalog-open");
  state_ = std::move(state);
}

void Shell::emit(const std::string& event, const Json& payload) {
  std::weak_ptr<const void> alive = lifetime_;
  run_on_main([this, alive, script = event_script(event, payload)] {
    if (!alive.lock()) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  });
}

}  // namespace marovent::shell
