#include "shell/startup_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "shell/user_script.hpp"

namespace marovent::shell {

namespace {

double now_ms() {
  return static_cast<double>(g_get_real_time()) / 1000.0;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) trace_milestone("load-finished");
}

// WebKit announces each web process it is about to launch with this signal.
void on_web_process_launch(WebKitWebContext*, gpointer) {
  trace_milestone("web-process-launched");
}

// Prints the page's message after the prefix given as the handler's data.
gboolean on_trace_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*,
                          gpointer prefix) {
  char* text = jsc_value_to_string(value);
  std::fprintf(stderr, "%s %s\n", static_cast<const char*>(prefix), text);
  std::fflush(stderr);
  g_free(text);
  return FALSE;
}

// The page's own timing: when its script has run, its first content painted, the first
// frame after it loaded, and the first frame in which its content (a connection card, or a
// benchmark page's marked line) is on screen. A frame counts as painted when a task queued
// from its animation-frame callback runs, that is once the frame's rendering is done.
const char* const kPaintObserver = R"JS((function () {
  function send(milestone, time) {
    window.webkit.messageHandlers.startupTrace.postMessage(
      milestone + " " + (performance.timeOrigin + time));
  }
  function afterFrame(milestone, then) {
    requestAnimationFrame(function () {
      setTimeout(function () {
        send(milestone, performance.now());
        if (then) then();
      }, 0);
    });
  }
  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (entry) {
        if (entry.name === "first-contentful-paint") send("first-contentful-paint", entry.startTime);
      });
    }).observe({ type: "paint", buffered: true });
  } catch (e) {}
  var content = "[data-connection-id], [data-bench-content]";
  function watchContent() {
    function painted() {
      afterFrame("content-painted", function () {
        document.fonts.ready.then(function () { afterFrame("fonts-painted"); });
      });
    }
    if (document.querySelector(content)) return painted();
    var observer = new MutationObserver(function () {
      if (!document.querySelector(content)) return;
      observer.disconnect();
      painted();
    });
    observer.observe(document.documentElement, { childList: true, subtree: true });
  }
  document.addEventListener("DOMContentLoaded", function () {
    send("script-run", performance.now());
    watchContent();
  });
  window.addEventListener("load", function () {
    requestAnimationFrame(function () {
      requestAnimationFrame(function () { send("first-frame", performance.now()); });
    });
  });
})();)JS";

// With MAROVENT_STARTUP_CAPTURE also set, the page sends its drawn content once the content
// is on screen, so that the benchmark can show the same view as a page without any script.
const char* const kContentCapture = R"JS((function () {
  function capture() {
    var root = document.getElementById("root");
    if (!root || !root.querySelector("[data-connection-id]")) return false;
    requestAnimationFrame(function () {
      setTimeout(function () {
        window.webkit.messageHandlers.startupCapture.postMessage(encodeURIComponent(root.innerHTML));
      }, 0);
    });
    return true;
  }
  document.addEventListener("DOMContentLoaded", function () {
    if (capture()) return;
    var observer = new MutationObserver(function () {
      if (capture()) observer.disconnect();
    });
    observer.observe(document.documentElement, { childList: true, subtree: true });
  });
})();)JS";

}  // namespace

bool startup_trace_enabled() {
  static const bool enabled = std::getenv("MAROVENT_STARTUP_TRACE") != nullptr;
  return enabled;
}

void trace_milestone(const char* milestone) {
  if (!startup_trace_enabled()) return;
  // Replies and loads may report from several threads; each milestone counts once.
  static std::mutex mutex;
  static std::set<std::string> seen;
  std::lock_guard lock(mutex);
  if (!seen.insert(milestone).second) return;
  std::fprintf(stderr, "marovent-startup %s %.1f\n", milestone, now_ms());
  std::fflush(stderr);
}

void trace_request(std::string_view path) {
  if (!startup_trace_enabled()) return;
  trace_milestone("page-requested");
  if (path.ends_with(".js")) trace_milestone("script-requested");
  if (path.ends_with(".css")) trace_milestone("styles-requested");
  if (path.ends_with(".woff2")) trace_milestone("font-requested");
}

void install_context_trace(WebKitWebContext* context) {
  if (!startup_trace_enabled()) return;
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_web_process_launch),
                   nullptr);
}

void install_startup_trace(WebKitWebView* view, WebKitUserContentManager* content) {
  if (!startup_trace_enabled()) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(content, "script-message-with-reply-received::startupTrace",
                   G_CALLBACK(on_trace_message), const_cast<char*>("marovent-startup"));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "startupTrace",
                                                                         nullptr);
  add_document_start_script(content, kPaintObserver);
  if (!std::getenv("MAROVENT_STARTUP_CAPTURE")) return;
  g_signal_connect(content, "script-message-with-reply-received::startupCapture",
                   G_CALLBACK(on_trace_message), const_cast<char*>("marovent-capture"));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "startupCapture",
                                                                         nullptr);
  add_document_start_script(content, kContentCapture);
}

}  // namespace marovent::shell
