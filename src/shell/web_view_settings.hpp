#pragma once

#include <webkit2/webkit2.h>

namespace marovent::shell {

// Settings that WebKit reads from the environment: how frames reach the window, and those of
// the JavaScript engine, which the web process reads at launch. Call before any other thread
// exists and before WebKit starts (the web process inherits the environment).
void tune_web_process_environment();

// The web context of the one view, tuned for a quick start and a small footprint.
WebKitWebContext* make_web_context();

// The settings of the one web view.
WebKitSettings* make_web_view_settings();

}  // namespace marovent::shell
