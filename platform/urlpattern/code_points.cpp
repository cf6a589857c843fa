/*
 * Classifies code points for pattern names with the ICU ID_Start and ID_Continue properties. '$'
 * and '_' are added for starts, and '$', U+200C and U+200D for parts.
 */
#include "platform/urlpattern/code_points.hpp"

#include <unicode/uchar.h>

namespace velmor::urlpattern_detail {

bool is_identifier_start(char32_t c) {
  return c == U'$' || c == U'_' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
}

bool is_identifier_part(char32_t c) {
  return c == U'$' || c == U'\u200C' || c == U'\u200D' ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

}  // namespace velmor::urlpattern_detail
