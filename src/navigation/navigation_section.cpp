/*
 * Reads the navigation plugins section. Type checks cover guardedDomain and allow, and
 * build_navigation_guard then checks their content. Every error leaves here with the
 * "plugins.velmor-navigation: " prefix.
 */
#include "src/navigation/navigation_section.hpp"

#include <string>

namespace velmor {

namespace {

ErrorValue section_error(std::string_view message) {
  return ErrorValue("plugins." + std::string(kNavigationSectionName) + ": " + std::string(message));
}

constexpr std::string_view kAllowMessage = "allow must be an array of host strings";

}  // namespace

Result<std::vector<std::string_view>> collect_allow_hosts(std::span<const JsonValue> elements) {
  std::vector<std::string_view> hosts;
  hosts.reserve(elements.size());
  for (const JsonValue& element : elements) {
    if (!element.is_string()) return section_error(kAllowMessage);
    // The views point into the JSON strings and stay valid only while the section does;
    // build_navigation_guard stores normalized copies.
    hosts.push_back(element.get_ref<const std::string&>());
  }
  return hosts;
}

Result<NavigationGuard> navigation_guard_from_section(const JsonValue& section) {
  const JsonValue* domain = json_member(section, "guardedDomain");
  if (domain == nullptr || !domain->is_string()) {
    return section_error("guardedDomain must be a string");
  }
  const JsonValue* allow = json_member(section, "allow");
  if (allow == nullptr || !allow->is_array()) return section_error(kAllowMessage);

  const auto& elements = allow->get_ref<const JsonValue::array_t&>();
  auto hosts = collect_allow_hosts(elements);
  // This error already carries the prefix and is passed on as it is.
  if (!hosts) return hosts.error();

  auto guard = build_navigation_guard(domain->get_ref<const std::string&>(), *hosts);
  // Guard errors have no prefix, so it is added here.
  if (!guard) return section_error(guard.error().message());
  return guard;
}

}  // namespace velmor
