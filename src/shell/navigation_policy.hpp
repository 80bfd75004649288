#pragma once

#include <webkit2/webkit2.h>

namespace marovent::shell {

// The view shows our own page only: navigations to other schemes are refused, and a request
// for a new window on an address the opener accepts goes to the desktop instead.
void install_navigation_policy(WebKitWebView* view);

}  // namespace marovent::shell
