#include "shell/startup_trace.hpp"

#include <cstdio>
#include <cstdlib>

namespace marovent::shell {

namespace {

void print_milestone(const char* milestone, double unix_ms) {
  std::fprintf(stderr, "marovent-startup %s %.1f\n", milestone, unix_ms);
  std::fflush(stderr);
}

double now_ms() {
  return static_cast<double>(g_get_real_time()) / 1000.0;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) print_milestone("load-finished", now_ms());
}

gboolean on_paint_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*,
                          gpointer) {
  print_milestone("first-paint", jsc_value_to_double(value));
  return FALSE;
}

// The page's own paint timing: when it first painted text or images.
const char* const kPaintObserver = R"JS((function () {
  var sent = false;
  function send(time) {
    if (sent) return;
    sent = true;
    window.webkit.messageHandlers.startupTrace.postMessage(performance.timeOrigin + time);
  }
  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (entry) {
        if (entry.name === "first-contentful-paint") send(entry.startTime);
      });
    }).observe({ type: "paint", buffered: true });
  } catch (e) {}
})();)JS";

}  // namespace

void install_startup_trace(WebKitWebView* view, WebKitUserContentManager* content) {
  if (!std::getenv("MAROVENT_STARTUP_TRACE")) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(content, "script-message-with-reply-received::startupTrace",
                   G_CALLBACK(on_paint_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "startupTrace",
                                                                         nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(kPaintObserver, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace marovent::shell
