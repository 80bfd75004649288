#pragma once

#include <webkit2/webkit2.h>

namespace marovent::shell {

// WebKitWebDriver starts the program with WEBKIT_INSPECTOR_SERVER set; only then may the
// program be driven. An ordinary start is never automatable.
bool automation_requested();

// Accepts driver sessions on `context`, naming the program "marovent" and handing out `view`,
// the one web view (which must have been built as controlled by automation).
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace marovent::shell
