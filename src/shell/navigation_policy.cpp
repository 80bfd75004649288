/*
 * Decides what happens when the page tries to leave itself: own addresses load, other navigations
 * are dropped, and a new-window request is dropped after its address has perhaps gone to the
 * desktop.
 */
#include "shell/navigation_policy.hpp"

#include <string_view>

#include "shell/asset_scheme.hpp"
#include "shell/plugins/url_opener.hpp"

namespace marovent::shell {

namespace {

bool is_own_page(std::string_view uri) {
  // The colon belongs to the prefix, so a longer scheme name that merely starts alike does not
  // match.
  std::string_view prefix = "marovent:";
  return uri.substr(0, prefix.size()) == prefix;
}

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer) {
  // FALSE leaves other decisions, such as those on responses, to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(target)) return FALSE;
  // There is one window: a page asking for another one gets the desktop's handler at most.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && opener_allows(target) &&
      webkit_navigation_action_is_user_gesture(action))
    (void)open_url(target);
  // Reached for new windows even when the desktop took the address; TRUE keeps the default handler
  // from deciding again.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide), nullptr);
}

}  // namespace marovent::shell
