#pragma once

// Tokenizing of pattern strings.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor::urlpattern_detail {

enum class TokenType {
  open,
  close,
  regexp,
  name,
  character,
  escaped_character,
  other_modifier,
  asterisk,
  end,
  invalid_character,
};

struct Token {
  TokenType type = TokenType::invalid_character;
  std::size_t index = 0;  // code point position in the input
  std::string value;      // UTF-8
};

// Strict tokenizing fails on malformed input; lenient turns it into
// invalid-character tokens.
enum class TokenizePolicy { strict, lenient };

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

}  // namespace velmor::urlpattern_detail
