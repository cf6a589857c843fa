#pragma once

// UTF-8 and code point helpers of the URL pattern engine.

#include <string>
#include <string_view>

#include "platform/core/ascii.hpp"
#include "platform/core/utf8.hpp"

namespace velmor::urlpattern_detail {

// Each byte of an ill-formed sequence becomes one U+FFFD.
inline std::u32string to_code_points(std::string_view utf8) {
  return decode_utf8(utf8, Utf8Replacement::per_byte);
}

// ECMAScript IdentifierStart and IdentifierPart.
bool is_identifier_start(char32_t c);
bool is_identifier_part(char32_t c);

}  // namespace velmor::urlpattern_detail
