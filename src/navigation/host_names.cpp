/*
 * Host names are compared in normalized form, with one trailing dot stripped and ASCII lowered.
 */
#include "src/navigation/host_names.hpp"

namespace velmor {

std::string normalize_host(std::string_view host) {
  // Only one dot is removed, so "a.b.." becomes "a.b.".
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return ascii_lowercase(host);
}

bool is_proper_subdomain(std::string_view host, std::string_view parent) {
  // The +2 requires a dot and at least one character before it: "x.a.com" is inside "a.com", but
  // "xa.com" fails the dot test.
  return host.size() >= parent.size() + 2 && host.ends_with(parent) &&
         host[host.size() - parent.size() - 1] == '.';
}

bool is_inside_domain(std::string_view host, std::string_view domain) {
  return host == domain || is_proper_subdomain(host, domain);
}

}  // namespace velmor
