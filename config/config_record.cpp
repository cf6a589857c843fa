/*
 * Looks up a plugin-configuration section by name with find, so a missing name gives nullptr and
 * is never inserted.
 */
#include "config/config_record.hpp"

namespace velmor {

const JsonValue* plugin_section(const PluginSections& plugins, std::string_view name) {
  const auto it = plugins.find(std::string(name));
  return it == plugins.end() ? nullptr : &it->second;
}

}  // namespace velmor
