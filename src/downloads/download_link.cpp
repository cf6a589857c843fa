/*
 * Decides whether a new-window address is a file download link. It accepts either a signed HTTPS
 * file link on the service domain or its subdomains, or a download page on a subdomain of the
 * second configured domain.
 */
#include "src/downloads/download_link.hpp"

#include "config/compiled_values.hpp"
#include "platform/core/ascii.hpp"

namespace velmor {

namespace {

constexpr std::string_view service_domain = compiled_values.service_domain;
constexpr std::string_view sharepoint_domain = compiled_values.sharepoint_domain;

// Matches the domain or a subdomain, and only at a dot boundary: for domain D, "a.D" matches but
// "aD" does not.
bool is_service_host(std::string_view host) {
  if (host == service_domain) return true;
  return host.size() > service_domain.size() && host.ends_with(service_domain) &&
         host[host.size() - service_domain.size() - 1] == '.';
}

// Splits the query on '&' and compares each name exactly, without decoding: "a=1&sig=x" and a bare
// "sig" match, while "signature=x" does not.
bool has_sig_parameter(std::string_view query) {
  for (;;) {
    std::size_t end = query.find('&');
    std::string_view part = query.substr(0, end);
    if (part.substr(0, part.find('=')) == "sig") return true;
    if (end == std::string_view::npos) return false;
    query.remove_prefix(end + 1);
  }
}

bool is_sharepoint_download_page(std::string_view host, std::string_view path) {
  // Unlike the service check, the bare domain itself is rejected; only the end of the path is
  // compared, ignoring ASCII case.
  if (host.size() < sharepoint_domain.size() + 1 || !host.ends_with(sharepoint_domain) ||
      host[host.size() - sharepoint_domain.size() - 1] != '.') {
    return false;
  }
  constexpr std::string_view page = "/download.aspx";
  return path.size() >= page.size() &&
         ascii_lowercase(path.substr(path.size() - page.size())) == page;
}

}  // namespace

bool is_download_url(std::string_view scheme, std::optional<std::string_view> host,
                     std::string_view path, std::optional<std::string_view> query) {
  if (!host || scheme != "https") return false;
  if (is_service_host(*host) && path.size() >= 11 &&
      (path.starts_with("/api/files/") || path == "/api/file-download") && query &&
      has_sig_parameter(*query)) {
    return true;
  }
  return is_sharepoint_download_page(*host, path);
}

}  // namespace velmor
