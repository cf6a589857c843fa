#pragma once

// Code point helpers shared by the URL parser's parts (not part of the public API).

#include <string>
#include <string_view>

#include "platform/core/ascii.hpp"
#include "platform/core/utf8.hpp"
#include "platform/url/url.hpp"

namespace velmor::url_detail {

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

}  // namespace velmor::url_detail
