/*
 * Drives a real web view from a test and makes its asynchronous work look like plain blocking
 * calls. start_test_shell brings up the shell and waits for the page load; page_call then sends a
 * script into that page and waits for its callback. Both wait in run_until, which iterates the
 * default GLib main context, so they belong on the GTK thread. A wait that runs out is recorded as
 * a test failure and the call returns; nothing is thrown.
 */
#include "shell_fixture.hpp"

#include <chrono>

#include "../support/eventually.hpp"

namespace marovent::shell::testing_support {

namespace {

// A string reply is the JSON text of a value, so '5' becomes {ok: 5}; a reply of another type is
// read for its `error` field.
const char* const kIpcHelper = R"JS(
const ipc = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage({ cmd, args }).then(
  (reply) => typeof reply === 'string' ? { ok: JSON.parse(reply) } : { err: reply.error },
  (error) => ({ err: error instanceof Error ? error.message : String(error) }));
)JS";

}  // namespace

// `done` is tested before the first iteration, so a condition that already holds returns without
// dispatching anything.
void run_until(const std::function<bool()>& done, const char* what) {
  auto deadline = std::chrono::steady_clock::now() + marovent::test_support::wait_bound;
  // A blocking iteration returns only for an event; the tick is one, so that the deadline is
  // looked at also when nothing else happens.
  guint tick = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "gave up waiting for " << what;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
}

Json page_call(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool finished = false;
    std::string json;
    std::string error;
  } outcome;
  // The body gets an async function of its own, so that its `return` gives the value to stringify
  // and it may use `await`.
  std::string source =
      std::string(kIpcHelper) + "return JSON.stringify(await (async () => {" + body + "})());";
  webkit_web_view_call_async_javascript_function(
      view, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(object), result, &error);
        if (value) {
          char* text = jsc_value_to_string(value);
          out->json = text ? text : "null";
          g_free(text);
          g_object_unref(value);
        } else {
          out->error = error ? error->message : "unknown error";
          if (error) g_error_free(error);
        }
        // Set on failure too, or a throwing script would look like a timeout.
        out->finished = true;
      },
      &outcome);
  run_until([&] { return outcome.finished; }, "the page script");
  if (!outcome.error.empty()) {
    ADD_FAILURE() << "page script failed: " << outcome.error;
    return nullptr;
  }
  // A body that returns nothing gives undefined, which JSC spells "undefined"; that is no JSON, so
  // it is read as null.
  return Json::parse(outcome.json == "undefined" ? "null" : outcome.json);
}

std::unique_ptr<Shell> start_test_shell(const Registry& registry, SetupHook setup,
                                        RunEventHook on_run_event,
                                        std::filesystem::path web_extensions) {
  // gtk_init would end the whole test process without a display; the checking form lets the test
  // fail by itself.
  if (!gtk_init_check(nullptr, nullptr)) {
    ADD_FAILURE() << "no display: the shell tests need one (DISPLAY)";
    return nullptr;
  }
  auto shell = Shell::start({.registry = &registry,
                             .assets = &fixture_assets(),
                             .setup = std::move(setup),
                             .on_run_event = std::move(on_run_event),
                             .web_extensions = std::move(web_extensions)});
  if (!shell) {
    ADD_FAILURE() << shell.error();
    return nullptr;
  }
  WebKitWebView* view = (*shell)->web_view();
  run_until([&] { return !webkit_web_view_is_loading(view); }, "the page to load");
  return std::move(*shell);
}

}  // namespace marovent::shell::testing_support
