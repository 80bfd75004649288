#pragma once

#include <webkit2/webkit2.h>

namespace marovent::shell {

// Adds `source` to every page the manager serves, run in the top frame before the page's own
// scripts.
void add_document_start_script(WebKitUserContentManager* content, const char* source);

}  // namespace marovent::shell
