#include "src/navigation/navigation_handler.hpp"

#include <utility>

#include "platform/opener/opener.hpp"

namespace velmor {

namespace {

bool is_web_scheme(std::string_view scheme) {
  auto equals_ignoring_case = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char c = a[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != b[i]) return false;
    }
    return true;
  };
  return equals_ignoring_case(scheme, "http") || equals_ignoring_case(scheme, "https");
}

}  // namespace

bool NavigationHandler::operator()(const ParsedUrl& url) const {
  return navigation_guard_allows(*this, url);
}

bool navigation_guard_allows(const NavigationHandler& handler, const ParsedUrl& url) {
  const auto host = url_host(url);
  if (!is_web_scheme(url_scheme(url)) || !host) return true;
  if (navigation_guard_admits_host(handler.guard, *host)) return true;

  if (auto opener = component_state<OpenerState>(handler.app)) {
    (void)opener->open_with_system_handler(url_text(url));
  }
  return false;
}

bool navigation_handler_call_once(NavigationHandler&& handler, const ParsedUrl& url) {
  NavigationHandler owned = std::move(handler);
  return navigation_guard_allows(owned, url);
}

}  // namespace velmor
