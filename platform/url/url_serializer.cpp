// URL serializer, path serializer, origin serialization and special-scheme facts.

#include <array>
#include <utility>

#include "platform/url/url.hpp"

namespace velmor {

namespace {

// Default ports of the special schemes. "file" has none, so default_port cannot tell it apart from
// a non-special scheme.
constexpr std::array<std::pair<std::string_view, std::optional<std::uint16_t>>, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const auto& entry : kSpecialSchemes) {
    if (entry.first == scheme) return true;
  }
  return false;
}

bool UrlRecord::is_special() const { return is_special_scheme(scheme); }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& entry : kSpecialSchemes) {
    if (entry.first == scheme) return entry.second;
  }
  return std::nullopt;
}

std::string serialize_path(const UrlRecord& url) {
  // An opaque path is returned exactly as stored, with no leading slash.
  if (url.has_opaque_path) return url.opaque_path;
  std::string output;
  for (const std::string& segment : url.path) {
    output.push_back('/');
    output += segment;
  }
  return output;
}

std::string serialize_url(const UrlRecord& url, bool exclude_fragment) {
  std::string output = url.scheme + ":";
  if (url.host) {
    output += "//";
    if (!url.username.empty() || !url.password.empty()) {
      output += url.username;
      // With only a password, the empty username still leads, giving ":pw@".
      if (!url.password.empty()) output += ":" + url.password;
      output.push_back('@');
    }
    output += *url.host;
    if (url.port) output += ":" + std::to_string(*url.port);
  }
  if (!url.host && !url.has_opaque_path && url.path.size() > 1 && url.path.front().empty()) {
    // Prevents the path from being read back as an authority. Example: path ["", "h", ""] with no
    // host serializes as "web+demo:/.//h/".
    output += "/.";
  }
  output += serialize_path(url);
  if (url.query) output += "?" + *url.query;
  if (!exclude_fragment && url.fragment) output += "#" + *url.fragment;
  return output;
}

std::string serialize_origin(const UrlRecord& url) {
  if (url.scheme == "blob") {
    // A blob URL takes the origin of the http or https URL in its path; any other content gives
    // "null".
    Result<UrlRecord> path_url = basic_url_parse(serialize_path(url));
    if (path_url && (path_url->scheme == "http" || path_url->scheme == "https")) {
      return serialize_origin(*path_url);
    }
    return "null";
  }
  // File URLs, non-special URLs and URLs without a host have an opaque origin, serialized as
  // "null".
  if (url.scheme == "file" || !url.is_special() || !url.host) return "null";
  std::string output = url.scheme + "://" + *url.host;
  if (url.port) output += ":" + std::to_string(*url.port);
  return output;
}

}  // namespace velmor
