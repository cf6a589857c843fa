#pragma once

// The "velmor-navigation" plugins section: its checks and the guard built from it.

#include <span>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"
#include "src/navigation/navigation_guard.hpp"

namespace velmor {

inline constexpr std::string_view kNavigationSectionName = "velmor-navigation";

// The texts of the `allow` array's elements, borrowed from them, in order; an
// error (with the section prefix) when any element is not a JSON string.
Result<std::vector<std::string_view>> collect_allow_hosts(std::span<const JsonValue> elements);

// Reads `guardedDomain` and `allow` from the section and builds the guard.
// Every error text starts with "plugins.velmor-navigation: ".
Result<NavigationGuard> navigation_guard_from_section(const JsonValue& section);

}  // namespace velmor
