/*
 * The updater is enabled only when the plugins hold an "updater" section that is a JSON object; a
 * missing section or any other JSON type disables it.
 */
#include "src/lib/updater_enabled.hpp"

namespace velmor {

bool updater_enabled(const PluginSections& plugins) {
  const JsonValue* section = plugin_section(plugins, "updater");
  return section != nullptr && section->is_object();
}

}  // namespace velmor
