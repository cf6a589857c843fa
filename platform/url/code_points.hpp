#pragma once

// Code point helpers shared by the URL parser's parts (not part of the public API).

#include <string>
#include <string_view>

#include "platform/url/url.hpp"

namespace velmor::url_detail {

// UTF-8 decode (Encoding Standard): ill-formed sequences become U+FFFD.
std::u32string decode_utf8(std::string_view bytes);
// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);
// Appends the UTF-8 encoding of scalar value `c`.
void append_utf8(std::string& out, char32_t c);

inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool is_ascii_alpha(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
inline bool is_ascii_alphanumeric(char32_t c) { return is_ascii_digit(c) || is_ascii_alpha(c); }
inline bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
inline char32_t ascii_lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 0x20 : c; }
inline int hex_value(char32_t c) {
  if (is_ascii_digit(c)) return static_cast<int>(c - U'0');
  return static_cast<int>(ascii_lower(c) - U'a') + 10;
}

inline bool is_forbidden_host_code_point(char32_t c) {
  return c == 0 || c == U'\t' || c == U'\n' || c == U'\r' || c == U' ' || c == U'#' || c == U'/' ||
         c == U':' || c == U'<' || c == U'>' || c == U'?' || c == U'@' || c == U'[' || c == U'\\' ||
         c == U']' || c == U'^' || c == U'|';
}
inline bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == U'%' || c == 0x7F;
}

// Appends code point `c`, UTF-8 percent-encoded when it is in `set`.
void append_percent_encoded(std::string& out, char32_t c, PercentEncodeSet set);

// Percent-decodes `input` into bytes.
std::string percent_decode(std::string_view input);

}  // namespace velmor::url_detail
