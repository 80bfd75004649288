#pragma once

#include <webkit2/webkit2.h>

namespace marovent::shell {

// For the start-up benchmark only: with MAROVENT_STARTUP_TRACE set, prints to standard error
// "marovent-startup <milestone> <unix time in ms>" when the page has loaded
// ("load-finished"), its first frame after that ("first-frame") and its first content
// painted ("first-contentful-paint", only when it paints text or images).
void install_startup_trace(WebKitWebView* view, WebKitUserContentManager* content);

}  // namespace marovent::shell
