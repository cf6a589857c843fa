#pragma once

// Guards a web view's main frame with a navigation handler: the compiled
// filter stops the guarded loads before their request leaves, and each stopped
// address goes to the handler.

#include "platform/shell/navigation_filter.hpp"
#include "platform/shell/window.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace velmor {

// Attaches `filter` (may be null) to the view's content and hands every failed
// main-frame load to `handler` with the address it stopped at; an address the
// handler refuses gets no error page. The view owns the handler.
void guard_main_frame(WebKitWebView* view, NavigationCallback handler, NavigationFilter filter);

}  // namespace velmor
