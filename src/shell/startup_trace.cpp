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
  char* text = jsc_value_to_string(value);
  std::fprintf(stderr, "marovent-startup %s\n", text);
  std::fflush(stderr);
  g_free(text);
  return FALSE;
}

// The page's own paint timing: when it first painted text or images.
// The page's own paint timing: its first content painted, when it paints text or images, and
// the first frame after it loaded, which every page has.
const char* const kPaintObserver = R"JS((function () {
  function send(milestone, time) {
    window.webkit.messageHandlers.startupTrace.postMessage(
      milestone + " " + (performance.timeOrigin + time));
  }
  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (entry) {
        if (entry.name === "first-contentful-paint") send("first-contentful-paint", entry.startTime);
      });
    }).observe({ type: "paint", buffered: true });
  } catch (e) {}
  window.addEventListener("load", function () {
    requestAnimationFrame(function () {
      requestAnimationFrame(function () { send("first-frame", performance.now()); });
    });
  });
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
