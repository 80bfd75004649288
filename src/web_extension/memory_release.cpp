// Our extension of WebKit's web process, loaded from the directory beside the executable: it
// gives the page's memory back when the program asks. WebKit collects the page's JavaScript
// heap only as the page allocates, so a view that let go of a large drawing keeps its memory
// for as long as the page then stays idle. It adds nothing the page can reach.
#include <JavaScriptCore/JSBase.h>
#include <dlfcn.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include "shell/memory_release_message.hpp"

namespace {

using Collect = void (*)(JSContextRef);

// A full collection, done before it returns. The public JSGarbageCollect only hints that one
// would pay, and an idle page never had one after it. JavaScriptCore exports this one by name,
// though not in its installed headers; where it is missing, the hint is the best there is.
Collect full_collection() {
  static const Collect collect = [] {
    void* found = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
    return found ? reinterpret_cast<Collect>(found) : JSGarbageCollect;
  }();
  return collect;
}

void release_memory(WebKitWebPage* page) {
  // Deprecated without a successor in this interface version: nothing else leads from a page
  // to its frame's JavaScriptCore context, which a collection is asked through.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context =
      webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) full_collection()(context);
  // What the collection freed in glibc's heaps (the drawing library's, the fonts') goes back to
  // the system instead of waiting for a later allocation to reuse it.
  malloc_trim(0);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), marovent::shell::kReleaseMemoryMessage))
    return FALSE;
  release_memory(page);
  webkit_user_message_send_reply(
      message, webkit_user_message_new(marovent::shell::kReleaseMemoryMessage, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
