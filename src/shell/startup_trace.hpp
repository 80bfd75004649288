#pragma once

#include <webkit2/webkit2.h>

namespace marovent::shell {

// For the start-up benchmark only: with MAROVENT_STARTUP_TRACE set, prints to standard error
// "marovent-startup <milestone> <unix time in ms>" when the page has loaded
// ("load-finished") and when it first painted content ("first-paint").
void install_startup_trace(WebKitWebView* view, WebKitUserContentManager* content);

}  // namespace marovent::shell
