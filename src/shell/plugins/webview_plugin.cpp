#include <memory>

#include "shell/memory_release_message.hpp"
#include "shell/plugins/plugin_host.hpp"

namespace marovent::shell {

namespace {

// Asks our extension in the web process to give the page's memory back (src/web_extension).
// Replies true once it has, false when it could not: no extension was loaded (the program runs
// on without it), or the page's process went meanwhile.
void release_memory(PluginContext& c, const Json&, PluginReply reply) {
  webkit_web_view_send_message_to_page(
      c.view, webkit_user_message_new(kReleaseMemoryMessage, nullptr), nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PluginReply> reply(static_cast<PluginReply*>(data));
        GError* error = nullptr;
        WebKitUserMessage* answer =
            webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (answer) g_object_unref(answer);
        if (error) g_error_free(error);
        (*reply)(Json(answer != nullptr));
      },
      new PluginReply(std::move(reply)));
}

}  // namespace

void register_webview_plugin(PluginHost& host) {
  host.add("plugin:webview|release_memory", release_memory);
}

}  // namespace marovent::shell
