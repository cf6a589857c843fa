#pragma once

// The navigation guard: which hosts of one guarded domain a window may load.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

struct AllowRule {
  bool wildcard = false;  // allows the proper subdomains of `host`, not `host` itself
  std::string host;       // lower case, no trailing dot, inside the guarded domain
};

struct NavigationGuard {
  std::string guarded_domain;          // lower case, no trailing dot, holds a "."
  std::vector<AllowRule> allow_rules;  // in configuration order, at least one
};

// Checks and normalises the configured domain and allow entries. The error
// text carries no section prefix.
Result<NavigationGuard> build_navigation_guard(std::string_view guarded_domain,
                                               std::span<const std::string_view> allow);

// Whether a guard lets the window load `host` itself (no system browser).
bool navigation_guard_admits_host(const NavigationGuard& guard, std::string_view host);

}  // namespace velmor
