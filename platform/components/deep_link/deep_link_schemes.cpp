/*
 * Validates the deep-link section's scheme list and scans command-line arguments for a URL that
 * uses one of those schemes. deep_link_schemes walks section, desktop and schemes in turn,
 * treating each missing level as an empty list and each wrong type as an error. find_deep_link
 * consumes the list it returns.
 */
#include "platform/components/deep_link/deep_link_schemes.hpp"

#include <algorithm>

#include "platform/core/ascii.hpp"
#include "platform/url/url.hpp"

namespace velmor {

namespace {

ErrorValue section_error(const std::string& message) {
  return ErrorValue("plugins.deep-link: " + message);
}

// The URL standard's scheme syntax: an ASCII letter, then letters, digits, "+", "-", ".".
bool is_url_scheme(std::string_view text) {
  // Example: "web+app" and "x.y-1" pass; "1abc", "" and "my_app" fail.
  if (text.empty() || !is_ascii_alpha(static_cast<unsigned char>(text.front()))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_alphanumeric(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

Result<std::vector<std::string>> deep_link_schemes(const JsonValue* section) {
  std::vector<std::string> schemes;
  // A missing or null section is not an error; the component then simply finds no link.
  if (section == nullptr || section->is_null()) return schemes;
  if (!section->is_object()) return section_error("the section must be an object");
  const JsonValue* desktop = json_member(*section, "desktop");
  if (desktop == nullptr) return schemes;
  if (!desktop->is_object()) return section_error("desktop must be an object");
  const JsonValue* list = json_member(*desktop, "schemes");
  if (list == nullptr) return schemes;
  if (!list->is_array()) return section_error("desktop.schemes must be an array of scheme strings");
  for (const JsonValue& entry : *list) {
    if (!entry.is_string()) {
      return section_error("desktop.schemes must be an array of scheme strings");
    }
    const auto& text = entry.get_ref<const std::string&>();
    if (!is_url_scheme(text)) {
      // The entry is quoted as JSON; replace keeps invalid UTF-8 from failing the dump while the
      // message is built.
      return section_error("desktop.schemes entry " +
                           entry.dump(-1, ' ', false, JsonValue::error_handler_t::replace) +
                           " is not a URL scheme");
    }
    // Stored lower-cased, so find_deep_link compares against one form whatever case the section
    // used.
    schemes.push_back(ascii_lowercase(text));
  }
  return schemes;
}

std::optional<std::string> find_deep_link(std::span<const std::string> arguments,
                                          std::span<const std::string> schemes) {
  // Arguments are tried in order. Ones that do not parse as URLs, such as flags, are skipped, and
  // the first match wins.
  for (const std::string& argument : arguments) {
    auto url = parse_url(argument);
    if (!url) continue;
    if (std::find(schemes.begin(), schemes.end(), url_scheme(*url)) != schemes.end()) {
      return std::string(url_text(*url));
    }
  }
  return std::nullopt;
}

}  // namespace velmor
