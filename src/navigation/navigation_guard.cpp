/*
 * Builds a guard from the configured domain and allow entries, checking that each entry lies
 * inside the domain. The guard then decides per host: hosts outside the domain are admitted, and
 * hosts inside it only when a rule matches.
 */
#include "src/navigation/navigation_guard.hpp"

#include "config/compiled_values.hpp"
#include "src/navigation/host_names.hpp"
#include "src/navigation/quoted_text.hpp"

namespace velmor {

namespace {

ErrorValue domain_error(std::string_view normalized) {
  return ErrorValue("guardedDomain must be a plain domain like " +
                    quoted_text(compiled_values.service_domain) + ", got " +
                    quoted_text(normalized));
}

ErrorValue entry_error(std::string_view entry, std::string_view domain) {
  return ErrorValue("allow entry " + quoted_text(entry) +
                    " is not a host or *.subdomain pattern inside " + quoted_text(domain));
}

Result<AllowRule> allow_rule_from_entry(std::string_view entry, std::string_view domain) {
  // A "*." prefix marks a wildcard, so "*.a.x.com" admits "b.a.x.com" but not "a.x.com".
  const bool wildcard = entry.size() >= 2 && entry.starts_with("*.");
  const std::string_view host = wildcard ? entry.substr(2) : entry;
  // "*." alone leaves an empty host, and "." would normalize to empty.
  if (host.empty() || host == ".") return entry_error(entry, domain);
  std::string normalized = normalize_host(host);
  // A "*" anywhere else, as in "a*.x.com" or "*.*.x.com", is rejected.
  if (normalized.find('*') != std::string::npos || !is_inside_domain(normalized, domain)) {
    return entry_error(entry, domain);
  }
  return AllowRule{wildcard, std::move(normalized)};
}

}  // namespace

Result<NavigationGuard> build_navigation_guard(std::string_view guarded_domain,
                                               std::span<const std::string_view> allow) {
  std::string domain = normalize_host(guarded_domain);
  // The checks run after normalization, so "x.com." passes as "x.com", while "com" and ".x.com"
  // are rejected.
  if (domain.empty() || domain.starts_with('.') || domain.starts_with('*') ||
      domain.find('.') == std::string::npos) {
    return domain_error(domain);
  }
  if (allow.empty()) return ErrorValue("allow must list at least the app's own origin host");

  NavigationGuard guard{std::move(domain), {}};
  guard.allow_rules.reserve(allow.size());
  for (std::string_view entry : allow) {
    // The first bad entry ends the build with its error.
    auto rule = allow_rule_from_entry(entry, guard.guarded_domain);
    if (!rule) return rule.error();
    guard.allow_rules.push_back(std::move(*rule));
  }
  return guard;
}

bool navigation_guard_admits_host(const NavigationGuard& guard, std::string_view host) {
  const std::string h = normalize_host(host);
  // The guard limits only hosts inside its domain; every other host passes.
  if (!is_inside_domain(h, guard.guarded_domain)) return true;
  for (const AllowRule& rule : guard.allow_rules) {
    // A wildcard rule for "app.x.com" admits "a.app.x.com" but not "app.x.com"; a plain rule
    // admits only that exact host.
    if (rule.wildcard ? is_proper_subdomain(h, rule.host) : h == rule.host) return true;
  }
  return false;
}

}  // namespace velmor
