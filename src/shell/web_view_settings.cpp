#include "shell/web_view_settings.hpp"

namespace marovent::shell {

WebKitSettings* make_web_view_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  return settings;
}

void tune_web_context(WebKitWebContext* context) {
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
}

}  // namespace marovent::shell
