/*
 * Copies well-formed UTF-8 unchanged and replaces each malformed lead byte or incomplete sequence
 * with one U+FFFD.
 */
#include "src/downloads/utf8_lossy.hpp"

namespace velmor {

std::string utf8_lossy(std::string_view bytes) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    int needed = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF fall through to the else branch and each becomes
    // one replacement.
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      // These narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and code
      // points above U+10FFFF (F4).
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      text.append(replacement);
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    bool complete = true;
    for (int k = 0; k < needed; ++k, ++end) {
      if (end >= bytes.size()) {
        complete = false;
        break;
      }
      auto next = static_cast<unsigned char>(bytes[end]);
      if (next < lower || next > upper) {
        complete = false;
        break;
      }
      // Only the first continuation byte has a narrowed range; later ones accept 0x80 to 0xBF.
      lower = 0x80;
      upper = 0xBF;
    }
    if (complete) {
      text.append(bytes.substr(i, end - i));
    } else {
      text.append(replacement);
    }
    // On failure end points at the offending byte, which is read again as a new lead, so E2 41
    // gives U+FFFD then "A".
    i = end;
  }
  return text;
}

}  // namespace velmor
