#pragma once

// The page-API scripts the shell injects into every page: its core script,
// then one per component.

#include <array>
#include <cstddef>
#include <string>

#include "platform/core/error.hpp"

namespace velmor {

enum class PageScript : std::size_t { core, deep_link, dialog, opener, os, store, updater };

inline constexpr std::size_t page_script_count = 7;
using PageScripts = std::array<std::string, page_script_count>;

inline const std::string& page_script(const PageScripts& scripts, PageScript which) {
  return scripts[static_cast<std::size_t>(which)];
}

// The seven scripts, in PageScript order, from the executable's resources.
Result<PageScripts> load_page_scripts();

}  // namespace velmor
