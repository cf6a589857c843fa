/*
 * Connects the guard to the shell. navigation_guard_allows lets non-web schemes and host-less
 * addresses through, asks the guard about everything else, and hands refused addresses to the
 * system handler. guarded_hosts copies the domain and rules for the shell.
 */
#include "src/navigation/navigation_handler.hpp"

#include <utility>

#include "platform/opener/opener.hpp"
#include "src/navigation/host_names.hpp"

namespace velmor {

namespace {

bool is_web_scheme(std::string_view scheme) {
  const std::string lowered = ascii_lowercase(scheme);
  return lowered == "http" || lowered == "https";
}

}  // namespace

bool navigation_guard_allows(const NavigationHandler& handler, const ParsedUrl& url) {
  const auto host = url_host(url);
  // The scheme is lowered before comparison, so "HTTPS" counts as web.
  if (!is_web_scheme(url_scheme(url)) || !host) return true;
  if (navigation_guard_admits_host(handler.guard, *host)) return true;

  // Without opener state the refused navigation is only cancelled, with nothing opened.
  if (auto opener = component_state<OpenerState>(handler.app)) {
    (void)opener->open_with_system_handler(url_text(url));
  }
  return false;
}

GuardedHosts guarded_hosts(const NavigationGuard& guard) {
  GuardedHosts hosts{guard.guarded_domain, {}};
  for (const AllowRule& rule : guard.allow_rules)
    hosts.allowed.push_back({rule.wildcard, rule.host});
  return hosts;
}

bool navigation_handler_call_once(NavigationHandler&& handler, const ParsedUrl& url) {
  NavigationHandler owned = std::move(handler);
  return navigation_guard_allows(owned, url);
}

}  // namespace velmor
