#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace marovent::shell {

// For the start-up benchmark only: with MAROVENT_STARTUP_TRACE set, start-up milestones are
// printed to standard error as "marovent-startup <milestone> <unix time in ms>". The shell
// marks its own steps through `trace_milestone`; the page reports when its script has run
// ("script-run"), its first content painted ("first-contentful-paint", only when it paints
// text or images), the first frame after it loaded ("first-frame") and the first frame that
// shows its content ("content-painted": a saved connection's card, or the element marked
// `data-bench-content` on a benchmark's page), then the first frame once every font it uses
// has loaded ("fonts-painted"). With MAROVENT_STARTUP_CAPTURE set as well, the page's drawn
// content (the inside of its root element) follows once, URI-encoded, as
// "marovent-capture <content>".
bool startup_trace_enabled();

// Prints `milestone` with the current time when tracing; each milestone at most once.
void trace_milestone(const char* milestone);

// Marks what a request to the page's scheme fetches: the page itself (the first request),
// its script, its styles, its first font.
void trace_request(std::string_view path);

// Marks the launch of the context's web process ("web-process-launched"); installed before
// the context's first view exists, so that no launch is missed.
void install_context_trace(WebKitWebContext* context);

// Hooks the view's load events and the page's own paint timing into the trace.
void install_startup_trace(WebKitWebView* view, WebKitUserContentManager* content);

}  // namespace marovent::shell
