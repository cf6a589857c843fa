#pragma once

// ASCII code point classes and case mapping. Code points outside ASCII
// belong to no class and map to themselves.

#include <string>
#include <string_view>

namespace velmor {

constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

constexpr bool is_ascii_alpha(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

constexpr bool is_ascii_alphanumeric(char32_t c) { return is_ascii_digit(c) || is_ascii_alpha(c); }

constexpr bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

constexpr char32_t ascii_lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 0x20 : c; }

// `text` with its ASCII letters lowered; other bytes stay as they are.
inline std::string ascii_lowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  return lowered;
}

// The value of an ASCII hex digit.
constexpr int hex_value(char32_t c) {
  if (is_ascii_digit(c)) return static_cast<int>(c - U'0');
  return static_cast<int>(ascii_lower(c) - U'a') + 10;
}

}  // namespace velmor
