#pragma once

// The navigation callback of a guarded window.

#include "platform/app/application.hpp"
#include "platform/shell/window.hpp"
#include "platform/url/url.hpp"
#include "src/navigation/navigation_guard.hpp"

namespace velmor {

struct NavigationHandler {
  ApplicationHandle app;
  NavigationGuard guard;
};

// True lets the navigation proceed. A guarded host that no rule allows is
// cancelled and its address handed to the system handler instead.
bool navigation_guard_allows(const NavigationHandler& handler, const ParsedUrl& url);

// The hosts whose main-frame loads navigation_guard_allows refuses, for the
// shell to stop before their request leaves.
GuardedHosts guarded_hosts(const NavigationGuard& guard);

// The same answer for one navigation; the handler's state is released afterwards.
bool navigation_handler_call_once(NavigationHandler&& handler, const ParsedUrl& url);

}  // namespace velmor
