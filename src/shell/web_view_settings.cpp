#include "shell/web_view_settings.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace marovent::shell {

namespace {

// Without a DRM render node, GL is a software renderer, and compositing through it costs
// start-up time and memory for nothing.
// Asked by two tunings at start-up; the devices do not change meanwhile.
bool software_renderer_only() {
  static const bool only = [] {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
      if (entry.path().filename().string().starts_with("renderD")) return false;
    }
    return true;
  }();
  return only;
}

// The start-up benchmark measures what each tuning saves by switching it off: with
// MAROVENT_STARTUP_TRACE set, MAROVENT_BENCH_UNTUNED lists tunings to leave out.
bool tuned(std::string_view name) {
  const char* trace = std::getenv("MAROVENT_STARTUP_TRACE");
  const char* untuned = std::getenv("MAROVENT_BENCH_UNTUNED");
  if (!trace || !untuned) return true;
  std::string list = std::string(",") + untuned + ",";
  return list.find(std::string(",") + std::string(name) + ",") == std::string::npos;
}

}  // namespace

void tune_web_process_environment() {
  // Without a GPU, the DMA-BUF renderer only sets up GL buffers around a software renderer
  // before the first frame; shared-memory frames start sooner and smaller.
  if (tuned("shm-frames") && software_renderer_only())
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // The page's start-up code runs once: compiling it costs more time and memory than it
  // saves. Code that runs hot later (the data grids, the editor) is still compiled, after a
  // longer warm-up. A value given in the environment stays in force.
  if (tuned("late-jit")) {
    g_setenv("JSC_thresholdForJITAfterWarmUp", "20000", FALSE);
    g_setenv("JSC_thresholdForJITSoon", "20000", FALSE);
  }
  // A young-only collection keeps whatever outlived one collection, with the page's own memory
  // it holds (a closed tab's elements and rows), until the old objects are collected, which
  // never came in 100 tabs opened and closed. Every collection goes over the whole heap
  // instead, and only after 64 MB (twice the default) so that they come half as often.
  if (tuned("whole-heap-collections")) {
    g_setenv("JSC_useGenerationalGC", "false", FALSE);
    g_setenv("JSC_largeHeapSize", "67108864", FALSE);
  }
}

WebKitWebContext* make_web_context() {
  // The page keeps nothing of its own on disk (its data lives in the catalog), so nothing of
  // it needs to be read or written at start-up.
  WebKitWebsiteDataManager* data = tuned("ephemeral-data")
                                       ? webkit_website_data_manager_new_ephemeral()
                                       : webkit_website_data_manager_new(nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // One local page: no memory cache or back-forward cache is worth keeping.
  if (tuned("document-viewer-cache"))
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
  return context;
}

WebKitSettings* make_web_view_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (tuned("software-compositing-off") && software_renderer_only())
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (tuned("no-webgl-media")) {
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
  }
  return settings;
}

}  // namespace marovent::shell
