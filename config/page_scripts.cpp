/*
 * Loads the seven page-API scripts from the executable's embedded resources into an array indexed
 * by PageScript. The first resource that can't be read fails the whole load, under the prefix
 * "page script: ".
 */
#include "config/page_scripts.hpp"

#include <string_view>

#include "resources/embedded_resources.hpp"

namespace velmor {

namespace {

// The order must match the PageScript enum, because page_script indexes this array by the enum's
// value.
constexpr std::array<std::string_view, page_script_count> script_files = {
    "page-scripts/core.js",   "page-scripts/deep-link.js", "page-scripts/dialog.js",
    "page-scripts/opener.js", "page-scripts/os.js",        "page-scripts/store.js",
    "page-scripts/updater.js"};

}  // namespace

Result<PageScripts> load_page_scripts() {
  PageScripts scripts;
  for (std::size_t i = 0; i < page_script_count; ++i) {
    auto content = read_embedded_resource(embedded_resource_path(script_files[i]));
    if (!content) {
      return content.error().with_prefix("page script: ");
    }
    scripts[i] = std::move(*content);
  }
  return scripts;
}

}  // namespace velmor
