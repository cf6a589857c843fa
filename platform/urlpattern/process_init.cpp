/*
 * Builds a URL pattern init from a caller's init, per-field defaults and an optional base URL.
 * Fields the init lacks are taken from the base URL in a cascade: a field is inherited only when
 * the init supplies no field at or before it in protocol, hostname, port, pathname, search, hash
 * order, with username and password following their own narrower conditions. Supplied fields then
 * lose their leading or trailing delimiter and are canonicalized, except in pattern mode, where
 * they are kept as written. Port and pathname canonicalization depend on the protocol settled by
 * then.
 */
#include "platform/urlpattern/process_init.hpp"

#include "platform/url/url.hpp"
#include "platform/urlpattern/canonicalize.hpp"
#include "platform/urlpattern/pattern_parser.hpp"

namespace velmor::urlpattern_detail {

namespace {

// Base URL parts are literal text, so in pattern mode they are escaped to keep their characters
// from being read as pattern syntax.
std::string process_base_url_string(std::string_view input, InitType type) {
  if (type != InitType::pattern) return std::string(input);
  return escape_pattern_string(input);
}

// In pattern mode "\/" and "{/" also start an absolute path, since an escaped or braced slash
// still yields a leading slash.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Runs `canonicalize` on the value unless it is for a pattern.
template <class Canonicalize>
Result<std::string> process(std::string_view value, InitType type, Canonicalize canonicalize) {
  if (type == InitType::pattern) return std::string(value);
  return canonicalize(value);
}

std::string_view strip_prefix(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return value;
}

std::string_view strip_suffix_colon(std::string_view value) {
  if (!value.empty() && value.back() == ':') value.remove_suffix(1);
  return value;
}

}  // namespace

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                    const UrlPatternInit& defaults) {
  // Starts from the defaults, and the base URL is cleared so the result never carries one.
  UrlPatternInit result = defaults;
  result.base_url.reset();

  std::optional<UrlRecord> base_url;
  if (init.base_url) {
    auto parsed = basic_url_parse(*init.base_url);
    if (!parsed) return ErrorValue("invalid base URL \"" + *init.base_url + "\"");
    base_url = std::move(*parsed);
    const UrlRecord& base = *base_url;
    // Example: an init with a base URL and only a hostname takes the base's protocol, while port,
    // pathname, search and hash stay at their defaults.
    if (!init.protocol) result.protocol = process_base_url_string(base.scheme, type);
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = process_base_url_string(base.username, type);
    }
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = process_base_url_string(base.password, type);
    }
    if (!init.protocol && !init.hostname) {
      result.hostname = process_base_url_string(base.host.value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port) {
      // An absent base port becomes an empty string; a port is digits, so it is not escaped.
      result.port = base.port ? std::to_string(*base.port) : std::string();
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_base_url_string(serialize_path(base), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = process_base_url_string(base.query.value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = process_base_url_string(base.fragment.value_or(""), type);
    }
  }

  if (init.protocol) {
    auto v = process(strip_suffix_colon(*init.protocol), type, canonicalize_protocol);
    if (!v) return v.error();
    result.protocol = std::move(*v);
  }
  if (init.username) {
    auto v = process(*init.username, type, canonicalize_username);
    if (!v) return v.error();
    result.username = std::move(*v);
  }
  if (init.password) {
    auto v = process(*init.password, type, canonicalize_password);
    if (!v) return v.error();
    result.password = std::move(*v);
  }
  if (init.hostname) {
    auto v = process(*init.hostname, type, canonicalize_hostname);
    if (!v) return v.error();
    result.hostname = std::move(*v);
  }
  // Taken after protocol and hostname are settled, so port and pathname use a protocol from the
  // base or the defaults when the init gives none.
  const std::string result_protocol = result.protocol.value_or("");
  if (init.port) {
    auto v = process(*init.port, type, [&](std::string_view port) {
      return canonicalize_port(port, result_protocol);
    });
    if (!v) return v.error();
    result.port = std::move(*v);
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname is resolved against the base path's directory: base "/a/b" with "c"
    // gives "/a/c". A base path without '/' leaves the pathname unchanged.
    if (base_url && !base_url->has_opaque_path && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = process_base_url_string(serialize_path(*base_url), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    auto v = process(pathname, type, [&](std::string_view path) {
      // A special or empty protocol uses hierarchical path canonicalization; any other protocol
      // uses the opaque form.
      if (is_special_scheme(result_protocol) || result_protocol.empty()) {
        return canonicalize_pathname(path);
      }
      return canonicalize_opaque_pathname(path);
    });
    if (!v) return v.error();
    result.pathname = std::move(*v);
  }
  if (init.search) {
    // Only a single leading '?' is removed, and likewise a single '#' from the hash below.
    auto v = process(strip_prefix(*init.search, '?'), type, canonicalize_search);
    if (!v) return v.error();
    result.search = std::move(*v);
  }
  if (init.hash) {
    auto v = process(strip_prefix(*init.hash, '#'), type, canonicalize_hash);
    if (!v) return v.error();
    result.hash = std::move(*v);
  }
  return result;
}

}  // namespace velmor::urlpattern_detail
