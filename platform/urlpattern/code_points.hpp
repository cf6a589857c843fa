#pragma once

// UTF-8 and code point helpers of the URL pattern engine.

#include <string>
#include <string_view>

namespace velmor::urlpattern_detail {

// Ill-formed sequences become U+FFFD.
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);
void append_utf8(std::string& out, char32_t c);

// ECMAScript IdentifierStart and IdentifierPart.
bool is_identifier_start(char32_t c);
bool is_identifier_part(char32_t c);

inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
inline bool is_ascii_alpha(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

}  // namespace velmor::urlpattern_detail
