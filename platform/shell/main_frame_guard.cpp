#include "platform/shell/main_frame_guard.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace velmor {

namespace {

struct MainFrameGuard {
  NavigationCallback handler;
  std::string redirect_target;  // the main frame's latest redirect hop in this load
};

MainFrameGuard& guard_of(gpointer data) { return *static_cast<MainFrameGuard*>(data); }

// A redirect hop of the main frame moves the view's address to its target
// before it is decided; a frame's hop does not. A stopped hop ends the load
// with the address of the hop before it, so the target is kept here.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (!webkit_navigation_action_is_redirect(action)) return FALSE;
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char* current = webkit_web_view_get_uri(view);
  if (target != nullptr && current != nullptr && g_strcmp0(target, current) == 0)
    guard_of(data).redirect_target = target;
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) guard_of(data).redirect_target.clear();
}

// The filter's stops end in load-failed; so does any other failure, whose
// address the handler lets through (WebKit then shows its error page).
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer data) {
  MainFrameGuard& guard = guard_of(data);
  std::string stopped =
      guard.redirect_target.empty() ? std::string(uri ? uri : "") : guard.redirect_target;
  guard.redirect_target.clear();
  auto url = parse_url(stopped);
  return url && !guard.handler(*url);
}

}  // namespace

void guard_main_frame(WebKitWebView* view, NavigationCallback handler, NavigationFilter filter) {
  if (filter) {
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view),
                                           filter.get());
  }
  auto* guard = new MainFrameGuard{std::move(handler), {}};
  g_object_set_data_full(G_OBJECT(view), "velmor-main-frame-guard", guard,
                         [](gpointer data) { delete static_cast<MainFrameGuard*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), guard);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), guard);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), guard);
}

}  // namespace velmor
