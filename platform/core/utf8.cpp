#include "platform/core/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace velmor {

namespace {

constexpr std::uint64_t kHigh = 0x8080808080808080;  // the top bit of each byte of a word

}  // namespace

Utf8Step decode_utf8_step(std::string_view bytes, std::size_t pos) {
  constexpr char32_t replacement = U'\uFFFD';
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  if (lead <= 0x7F) return {lead, 1, true};
  std::size_t needed = 0;
  char32_t code_point = 0;
  // Bounds of the first continuation byte; they rule out overlong forms,
  // surrogates and values above U+10FFFF.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {replacement, 1, false};
  }
  std::size_t length = 1;
  for (; length <= needed; ++length) {
    if (pos + length >= bytes.size()) return {replacement, length, false};
    const auto byte = static_cast<unsigned char>(bytes[pos + length]);
    if (byte < lower || byte > upper) return {replacement, length, false};
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return {code_point, length, true};
}

std::u32string decode_utf8(std::string_view bytes, Utf8Replacement replacement) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Utf8Step step = decode_utf8_step(bytes, pos);
    out.push_back(step.code_point);
    pos += (step.valid || replacement == Utf8Replacement::per_ill_formed_prefix) ? step.length : 1;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::uint64_t w;
    if (pos + 8 <= bytes.size() && (std::memcpy(&w, bytes.data() + pos, 8), (w & kHigh) == 0)) {
      pos += 8;  // ASCII
      continue;
    }
    const Utf8Step step = decode_utf8_step(bytes, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

std::size_t utf16_length(std::string_view bytes) {
  // One unit per byte but continuation bytes (10xxxxxx), and a second unit
  // for the lead byte of a code point beyond the BMP (11110xxx). Eight bytes
  // at a time: shifting a word left moves each byte's lower bits up within
  // that byte, so bit 7 of a byte tests its own bits.
  std::size_t length = bytes.size();
  std::size_t pos = 0;
  for (; pos + 8 <= bytes.size(); pos += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + pos, 8);
    const std::uint64_t continuation = w & ~(w << 1) & kHigh;
    const std::uint64_t four_byte_lead = w & (w << 1) & (w << 2) & (w << 3) & kHigh;
    length -= static_cast<std::size_t>(std::popcount(continuation));
    length += static_cast<std::size_t>(std::popcount(four_byte_lead));
  }
  for (; pos < bytes.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    if ((byte & 0xC0) == 0x80) --length;
    if (byte >= 0xF0) ++length;
  }
  return length;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t c : code_points) append_utf8(out, c);
  return out;
}

}  // namespace velmor
