/*
 * Lets a WebKit driver control the program's existing view. `allow_automation` opens the context
 * to sessions; when one starts, its handler names the program and connects the signal that asks
 * for a view.
 */
#include "shell/automation.hpp"

#include <cstdlib>

namespace marovent::shell {

bool automation_requested() {
  const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
  // A variable that is set but empty counts as no request.
  return server && *server;
}

namespace {

// Returns the view passed along as user data instead of creating a new one.
WebKitWebView* hand_out_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  // The driver refuses a session whose browser name does not match this one.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "marovent");
  webkit_application_info_set_version(info, 0, 8, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_out_view), view);
}

}  // namespace

void allow_automation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
}

}  // namespace marovent::shell
