/*
 * Brings one URL component string into canonical form by running the URL parser over it. The
 * protocol is parsed as part of a whole URL. Most other components start from a fixed https record
 * and run the parser with a state override for that component, then read the field back. Empty
 * input returns an empty string before any parsing. Failures become an ErrorValue that quotes the
 * value. The search, hash and pathname functions ignore parser failure and keep whatever was
 * parsed.
 */
#include "platform/urlpattern/canonicalize.hpp"

#include "platform/core/ascii.hpp"
#include "platform/url/url.hpp"

namespace velmor::urlpattern_detail {

namespace {

// Base record for the override parses. If the fixed URL fails to parse, an empty record is used
// instead.
UrlRecord dummy_url() {
  auto url = basic_url_parse("https://dummy.invalid/");
  return url.ok() ? std::move(*url) : UrlRecord{};
}

// Gives messages such as "\"x\" is not a valid port", with the value in quotes.
ErrorValue invalid(std::string_view what, std::string_view value) {
  return ErrorValue("\"" + std::string(value) + "\" is not a valid " + std::string(what));
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // The value becomes the scheme of a whole URL, so "HTTP" yields "http". A value holding
  // characters a scheme cannot contain makes the parse fail.
  auto url = basic_url_parse(std::string(value) + "://dummy.invalid/");
  if (!url) return invalid("protocol", value);
  return url->scheme;
}

Result<std::string> canonicalize_username(std::string_view value) {
  return utf8_percent_encode(value, PercentEncodeSet::userinfo);
}

Result<std::string> canonicalize_password(std::string_view value) {
  return utf8_percent_encode(value, PercentEncodeSet::userinfo);
}

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url = dummy_url();
  if (!basic_url_parse_with_override(value, url, UrlParserState::hostname)) {
    return invalid("hostname", value);
  }
  // A parse that sets no host yields an empty string.
  return url.host.value_or(std::string());
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char c : value) {
    // Only hex digits, brackets and colons pass, and letters are lowercased, so "[::ABCD]" becomes
    // "[::abcd]".
    if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return invalid("IPv6 hostname", value);
    }
    result += static_cast<char>(ascii_lower(c));
  }
  return result;
}

Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  UrlRecord url = dummy_url();
  // Without a protocol no port is a default one to drop.
  url.scheme = protocol ? std::string(*protocol) : std::string();
  if (!basic_url_parse_with_override(value, url, UrlParserState::port)) {
    return invalid("port", value);
  }
  // The URL parser leaves a scheme's default port unset, so "443" with protocol "https" yields an
  // empty string while "8080" yields "8080".
  return url.port ? std::to_string(*url.port) : std::string();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  // A value without a leading slash gets "/-" in front so the path parser treats it as absolute.
  // For example "a b" is parsed as "/-a b" and serializes to "/-a%20b".
  const std::string modified = (leading_slash ? "" : "/-") + std::string(value);
  UrlRecord url = dummy_url();
  // Clearing the dummy path leaves only segments parsed from the value in the serialized result.
  url.path.clear();
  // A failure here leaves what was parsed, as the standard ignores it.
  (void)basic_url_parse_with_override(modified, url, UrlParserState::path_start);
  std::string result = serialize_path(url);
  // Drops the two characters of the "/-" prefix again, so "/-a%20b" becomes "a%20b".
  if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url = dummy_url();
  url.path.clear();
  // Marks the path opaque so the override state fills opaque_path, which serialize_path then
  // returns.
  url.has_opaque_path = true;
  url.opaque_path.clear();
  if (!basic_url_parse_with_override(value, url, UrlParserState::opaque_path)) {
    return invalid("pathname", value);
  }
  return serialize_path(url);
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url = dummy_url();
  // The query starts empty rather than absent, so the override writes into it and the result is
  // the encoded value without a leading '?'.
  url.query = std::string();
  (void)basic_url_parse_with_override(value, url, UrlParserState::query);
  return url.query.value_or(std::string());
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url = dummy_url();
  // As with search, the fragment starts empty so the parsed value is what comes back.
  url.fragment = std::string();
  (void)basic_url_parse_with_override(value, url, UrlParserState::fragment);
  return url.fragment.value_or(std::string());
}

}  // namespace velmor::urlpattern_detail
