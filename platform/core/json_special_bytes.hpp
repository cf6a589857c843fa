#pragma once

// JSON string text eight bytes at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmor {

// Whether any byte of the word `w` is below 0x20, a quote or a backslash: the
// bytes a JSON string writes escaped.
inline bool has_json_special_byte(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
  return (below_space | has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\'))) != 0;
}

// The first position from `pos` on, before `end`, where the next eight bytes
// hold one that a JSON string escapes, or where fewer than eight remain.
inline std::size_t skip_plain_json_words(std::string_view text, std::size_t pos, std::size_t end) {
  while (pos + 8 <= end) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + pos, 8);
    if (has_json_special_byte(w)) break;
    pos += 8;
  }
  return pos;
}

}  // namespace velmor
