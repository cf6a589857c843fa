#pragma once

// UTF-8 decoding and encoding.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmor {

// One decoding step: the code point at a position and how many bytes it takes.
struct Utf8Step {
  char32_t code_point;  // U+FFFD when not valid
  // The bytes of the sequence or, when not valid, of its maximal ill-formed
  // prefix (at least one byte).
  std::size_t length;
  bool valid;
};

// Decodes the sequence starting at `pos`, which must be inside `bytes`.
Utf8Step decode_utf8_step(std::string_view bytes, std::size_t pos);

// How ill-formed input decodes: each maximal ill-formed prefix to one U+FFFD
// (the Encoding Standard's UTF-8 decode), or each of its bytes to one U+FFFD.
enum class Utf8Replacement { per_ill_formed_prefix, per_byte };

std::u32string decode_utf8(std::string_view bytes,
                           Utf8Replacement replacement = Utf8Replacement::per_ill_formed_prefix);

bool is_valid_utf8(std::string_view bytes);

// How many UTF-16 code units the valid UTF-8 `bytes` encode.
std::size_t utf16_length(std::string_view bytes);

// Appends the UTF-8 encoding of scalar value `c`.
void append_utf8(std::string& out, char32_t c);

std::string to_utf8(std::u32string_view code_points);

}  // namespace velmor
