#pragma once

// A window's web view: page scripts, the bridge, and the new-window and
// navigation hooks.

#include <functional>
#include <string>

#include "platform/app/application.hpp"
#include "platform/core/json.hpp"
#include "platform/shell/navigation_filter.hpp"
#include "platform/shell/window.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace velmor {

struct WebViewSetup {
  std::string label;
  bool incognito = false;  // website data kept in memory only
  NewWindowCallback on_new_window;
  NavigationCallback on_navigation;
  NavigationFilter navigation_filter;  // stops the loads on_navigation refuses
};

// A new web view (floating reference) owning its hooks.
WebKitWebView* make_web_view(const ApplicationHandle& app, WebViewSetup setup);

// Delivers a shell event to the listener's document, in whichever of the web
// view's frames it stands; `on_unclaimed` runs on the main thread when no
// document took it.
void deliver_page_event(WebKitWebView* web_view, const JsonValue& event,
                        std::function<void()> on_unclaimed);

}  // namespace velmor
