/*
 * Shows message boxes and file choosers for the page without blocking the main loop. Each
 * operation reads its arguments first and answers an error at once if they are wrong; otherwise it
 * shows the dialog and returns, leaving the reply in a heap record passed to the "response"
 * handler. A message box's record lives as long as that connection and answers false if nothing
 * was sent before, while a chooser's record is freed by its handler. Picked paths join the same
 * scope that the file operations check their paths against.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/plugins/plugin_host.hpp"

namespace marovent::shell {

namespace fs = std::filesystem;

namespace {

// The answer of one dialog to the page: sent once, and sent as `unanswered` when the dialog
// goes away without an answer (destroyed with its parent window).
class PendingAnswer {
 public:
  PendingAnswer(PluginReply reply, Json unanswered)
      : reply_(std::move(reply)), unanswered_(std::move(unanswered)) {}
  // A copy would hold the reply too, and the page could be answered twice.
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  ~PendingAnswer() { send(std::move(unanswered_)); }

  void send(Result<Json> answer) {
    // The reply is taken out before it is called, so a later send, the destructor's included,
    // finds nothing to call.
    if (auto reply = std::exchange(reply_, nullptr)) reply(std::move(answer));
  }

 private:
  PluginReply reply_;
  Json unanswered_;
};

// Connects `handler` to the dialog's "response" with `pending` as its data; the answer is
// dropped (and so sent if still due) when the handler goes, with the dialog.
template <class Dialog, class Data>
void on_response(Dialog* dialog, GCallback handler, Data* pending) {
  // The destroy notify is the sole owner of `pending`; a handler connected here must not delete
  // it.
  g_signal_connect_data(
      dialog, "response", handler, pending,
      +[](gpointer data, GClosure*) { delete static_cast<Data*>(data); }, GConnectFlags(0));
}

struct MessageOptions {
  std::string message;
  std::optional<std::string> title, kind, ok_label, cancel_label;
};

// The first argument that cannot be read ends the reading, so no dialog appears with only part of
// its options.
Result<MessageOptions> read_message_options(const Json& args) {
  constexpr std::string_view op = "plugin:dialog|message";
  auto message = plugin_arg<std::string>(args, op, "message");
  if (!message) return fail(message.error());
  MessageOptions options{*message, {}, {}, {}, {}};
  for (auto [key, field] : {std::pair{"title", &options.title},
                            {"kind", &options.kind},
                            {"okLabel", &options.ok_label},
                            {"cancelLabel", &options.cancel_label}}) {
    auto value = plugin_arg<std::optional<std::string>>(args, op, key);
    if (!value) return fail(value.error());
    *field = std::move(*value);
  }
  return options;
}

// A missing or unknown kind gives the information style: an empty optional compares unequal to
// both texts.
GtkMessageType message_type(const std::optional<std::string>& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// Replies true for OK, false for Cancel or the dialog being closed.
void message(PluginContext& context, const Json& args, PluginReply reply) {
  auto options = read_message_options(args);
  if (!options) return reply(fail(options.error()));
  // The "%s" keeps percent signs in the page's text from being read as format directives. No stock
  // buttons are asked for, since the labels may come from the page.
  GtkWidget* dialog = gtk_message_dialog_new(
      context.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      message_type(options->kind), GTK_BUTTONS_NONE, "%s", options->message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options->title.value_or("Marovent").c_str());
  // Without a cancel label the box has only its OK button, and closing the window is the way to
  // answer false.
  if (options->cancel_label)
    gtk_dialog_add_button(GTK_DIALOG(dialog), options->cancel_label->c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), options->ok_label.value_or("OK").c_str(),
                        GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  on_response(dialog, G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                // Comparing with OK alone makes Cancel and GTK_RESPONSE_DELETE_EVENT, which
                // closing the window gives, both false.
                static_cast<PendingAnswer*>(data)->send(Json(response == GTK_RESPONSE_OK));
                gtk_widget_destroy(GTK_WIDGET(d));  // drops the answer, sent already
              }),
              new PendingAnswer(std::move(reply), Json(false)));
  gtk_widget_show(dialog);
}

struct FileOptions {
  std::optional<std::string> title, default_path;
  Json filters;
  bool multiple = false;
  bool directory = false;
};

// `open` says whether "multiple" and "directory" are read. For a save both stay false whatever the
// page sent, so a save yields one path, allowed as a file.
Result<FileOptions> read_file_options(const Json& args, std::string_view op, bool open) {
  FileOptions options;
  auto title = plugin_arg<std::optional<std::string>>(args, op, "title");
  auto default_path = plugin_arg<std::optional<std::string>>(args, op, "defaultPath");
  auto filters = plugin_arg<std::optional<Json>>(args, op, "filters");
  if (!title) return fail(title.error());
  if (!default_path) return fail(default_path.error());
  if (!filters) return fail(filters.error());
  options.title = *title;
  options.default_path = *default_path;
  // Absent filters become an empty array, which lets add_filters loop without a special case.
  options.filters = filters->value_or(Json::array());
  if (!options.filters.is_array())
    return fail(fmt::format("invalid args `filters` for command `{}`: {}", op,
                            invalid_type_text(options.filters, "a sequence")));
  if (open) {
    auto multiple = plugin_arg<std::optional<bool>>(args, op, "multiple");
    auto directory = plugin_arg<std::optional<bool>>(args, op, "directory");
    if (!multiple) return fail(multiple.error());
    if (!directory) return fail(directory.error());
    options.multiple = multiple->value_or(false);
    options.directory = directory->value_or(false);
  }
  return options;
}

// Entries of the wrong shape are skipped rather than refused, so one bad filter does not keep the
// dialog from opening.
void add_filters(GtkFileChooser* chooser, const Json& filters) {
  for (const auto& item : filters) {
    if (!item.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    if (item.contains("name") && item["name"].is_string())
      gtk_file_filter_set_name(filter, item["name"].get<std::string>().c_str());
    if (item.contains("extensions") && item["extensions"].is_array()) {
      for (const auto& ext : item["extensions"]) {
        if (!ext.is_string()) continue;
        std::string e = ext.get<std::string>();
        // "csv" becomes the pattern "*.csv", while "*" stays as it is and matches names without a
        // dot too.
        gtk_file_filter_add_pattern(filter, e == "*" ? "*" : ("*." + e).c_str());
      }
    }
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// An existing directory becomes the starting folder. When saving, "/data/report.csv" opens in
// /data if that exists and proposes the name report.csv; a bare "report.csv" only sets the name.
// When opening, an existing file is selected and a missing one is ignored. The error-code
// overloads make an unreadable path count as absent instead of throwing.
void apply_default_path(GtkFileChooser* chooser, const std::optional<std::string>& default_path,
                        bool saving) {
  if (!default_path || default_path->empty()) return;
  fs::path path(*default_path);
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (saving) {
    if (path.has_parent_path() && fs::is_directory(path.parent_path(), ec))
      gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else if (fs::exists(path, ec)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// What the response handler needs after run_chooser has returned. The scope is borrowed and must
// outlive the open dialog.
struct PendingChooser {
  PluginReply reply;
  FsScope* scope;
  bool multiple;
  bool directory;
};

// GTK hands over both the list and its strings, so each name is copied, then freed, before the
// list itself goes.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item; item = item->next) {
    paths.emplace_back(static_cast<char*>(item->data));
    g_free(item->data);
  }
  g_slist_free(files);
  return paths;
}

// The picked paths join the file scope before the page learns them.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership at once, so every return below frees the record, after the reply has been
  // called.
  std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  // Gives back the reference run_chooser got on creation. The paths were copied out first, as the
  // dialog may not outlast this handler.
  g_object_unref(dialog);
  for (const auto& path : paths) {
    if (pending->directory)
      pending->scope->allow_directory(path);
    else
      pending->scope->allow_file(path);
  }
  // Cancelling and closing leave the list empty, and the page gets null, not an error.
  if (paths.empty()) return pending->reply(Json(nullptr));
  // The shape follows the request, not the count: one picked file is still an array of one when
  // "multiple" was set, and a plain string otherwise.
  if (pending->multiple) return pending->reply(Json(paths));
  pending->reply(Json(paths.front()));
}

void run_chooser(PluginContext& context, const FileOptions& options, GtkFileChooserAction action,
                 PluginReply reply) {
  bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  // Null button labels let GTK use its own for the action.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      options.title ? options.title->c_str() : nullptr, context.window, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving);
  add_filters(chooser, options.filters);
  apply_default_path(chooser, options.default_path, saving);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Ownership passes through the signal to on_chooser_response, which must run once for each
  // dialog.
  auto* pending =
      new PendingChooser{std::move(reply), &context.scope, options.multiple, options.directory};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void open(PluginContext& context, const Json& args, PluginReply reply) {
  auto options = read_file_options(args, "plugin:dialog|open", true);
  if (!options) return reply(fail(options.error()));
  run_chooser(
      context, *options,
      options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      std::move(reply));
}

void save(PluginContext& context, const Json& args, PluginReply reply) {
  auto options = read_file_options(args, "plugin:dialog|save", false);
  if (!options) return reply(fail(options.error()));
  run_chooser(context, *options, GTK_FILE_CHOOSER_ACTION_SAVE, std::move(reply));
}

}  // namespace

// These use add rather than add_sync because the answer comes only after the handler has returned,
// through the reply it keeps.
void register_dialog_plugin(PluginHost& host) {
  host.add("plugin:dialog|message", message);
  host.add("plugin:dialog|open", open);
  host.add("plugin:dialog|save", save);
}

}  // namespace marovent::shell
