#pragma once

// Window and web-view label patterns in Unix shell glob syntax.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

// A compiled glob. `?` matches one code point, `*` any run, `[...]` one code
// point of a set (ranges with '-', '!' first inverts), `**` any run but only
// as a whole component between '/' or '\' separators; every other code point
// matches itself. Matching is case-sensitive and covers the whole label.
class LabelPattern {
 public:
  const std::string& source() const { return source_; }

 private:
  friend Result<LabelPattern> compile_label_pattern(std::string_view text);
  friend bool label_pattern_matches(const LabelPattern& pattern, std::string_view label);

  enum class TokenKind : std::uint8_t { literal, any_one, set, any_run };
  struct Token {
    TokenKind kind;
    char32_t code_point;  // literal
    std::uint32_t set;    // index into sets_
  };
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Set {
    std::vector<Range> ranges;
    bool negated;
  };

  bool set_contains(std::uint32_t set, char32_t c) const;

  std::string source_;
  bool literal_ = false;  // no special characters: plain text comparison
  std::vector<Token> tokens_;
  std::vector<Set> sets_;
};

Result<LabelPattern> compile_label_pattern(std::string_view text);
bool label_pattern_matches(const LabelPattern& pattern, std::string_view label);

}  // namespace velmor
