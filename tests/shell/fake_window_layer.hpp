#pragma once

#include <string>
#include <vector>

#include "platform/shell/window.hpp"

namespace velmor::testing {

struct FakeWindow {
  std::string label;
  NewWindowCallback on_new_window;
  NavigationCallback on_navigation;
  GuardedHosts guarded_hosts;
};

// The windows built so far, in order.
std::vector<FakeWindow>& fake_windows();

}  // namespace velmor::testing
