/*
 * Wraps script text in a WebKit user script and adds it to a content manager.
 */
#include "shell/user_script.hpp"

namespace marovent::shell {

void add_document_start_script(WebKitUserContentManager* content, const char* source) {
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The manager holds its own reference, so ours is dropped here.
  webkit_user_script_unref(script);
}

}  // namespace marovent::shell
