#pragma once

#include <webkit2/webkit2.h>

namespace marovent::shell {

// The settings of the one web view, chosen for a quick start and a small footprint.
WebKitSettings* make_web_view_settings();

// The context's process-wide choices (cache model and the like).
void tune_web_context(WebKitWebContext* context);

}  // namespace marovent::shell
