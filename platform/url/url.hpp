#pragma once

// WHATWG URL Standard: URL records, the basic URL parser, serialization.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

// A URL record as the standard defines it. Texts are UTF-8.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialized host; nullopt is "null"
  std::optional<std::uint16_t> port;
  bool has_opaque_path = false;
  std::string opaque_path;        // when has_opaque_path
  std::vector<std::string> path;  // segments otherwise
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
};

// Parser states, named as in the standard; used as state overrides.
enum class UrlParserState {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// The basic URL parser. Without `url` a new record is parsed from `input`
// (against `base` when given). With `url` and `state_override` the record is
// modified in place; the result then tells whether the override succeeded: the
// standard's "return failure" is an error, its plain "return" (which may leave
// the record unchanged, e.g. a special scheme set to a non-special one) is ok.
// An error's text is the name of the validation error behind the failure
// (e.g. "port-out-of-range", "host-missing", "domain-to-ASCII").
Result<UrlRecord> basic_url_parse(std::string_view input, const UrlRecord* base = nullptr);
Status basic_url_parse_with_override(std::string_view input, UrlRecord& url,
                                     UrlParserState state_override);

// The URL serializer.
std::string serialize_url(const UrlRecord& url, bool exclude_fragment = false);
// URL path serializer.
std::string serialize_path(const UrlRecord& url);
// Serialization of an origin ("null" for opaque origins).
std::string serialize_origin(const UrlRecord& url);

// Host parser (not special when `is_opaque`); gives the serialized host.
Result<std::string> parse_host(std::string_view input, bool is_opaque);
// The standard's domain parser: UTS #46 ToASCII with its settings for `be_strict`.
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

// Whether `scheme` is one of the special schemes (ftp, file, http, https, ws, wss).
bool is_special_scheme(std::string_view scheme);
// Default port of a special scheme, if any.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Percent-encode sets of the standard.
enum class PercentEncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  application_x_www_form_urlencoded,
};
bool in_percent_encode_set(std::uint32_t code_point, PercentEncodeSet set);
// UTF-8 percent-encode every code point of `input` that is in `set`.
// Percent-decodes `input` into bytes ("%" not followed by two hex digits stays).
std::string percent_decode(std::string_view input);

std::string utf8_percent_encode(std::string_view input, PercentEncodeSet set,
                                bool space_as_plus = false);

// A parsed web address: what the program's own code sees of a URL.
class ParsedUrl {
 public:
  explicit ParsedUrl(UrlRecord record);

  const UrlRecord& record() const { return record_; }

 private:
  friend std::string_view url_scheme(const ParsedUrl&);
  friend std::optional<std::string_view> url_host(const ParsedUrl&);
  friend std::string_view url_path(const ParsedUrl&);
  friend std::optional<std::string_view> url_query(const ParsedUrl&);
  friend std::string_view url_text(const ParsedUrl&);

  UrlRecord record_;
  std::string text_;       // full serialization
  std::string path_text_;  // serialized path
};

// Parses an absolute address (no base). The error text names the input.
Result<ParsedUrl> parse_url(std::string_view text);
// Parses an absolute address; the error text names `shown` in its place.
Result<ParsedUrl> parse_url_showing(std::string_view text, std::string_view shown);
// Parses `text` against `base`.
Result<ParsedUrl> parse_url(std::string_view text, const ParsedUrl& base);

std::string_view url_scheme(const ParsedUrl& url);                // lower case
std::optional<std::string_view> url_host(const ParsedUrl& url);   // nullopt when no host
std::string_view url_path(const ParsedUrl& url);                  // serialized path, possibly empty
std::optional<std::string_view> url_query(const ParsedUrl& url);  // without "?"
std::string_view url_text(const ParsedUrl& url);                  // full serialization

}  // namespace velmor
