/*
 * Compiles shell-glob label patterns into a flat list of tokens plus a table of character sets,
 * and matches labels against that list. compile_label_pattern first checks that the text is valid
 * UTF-8. It then turns each '?', each run of '*', each '[...]' set and each other code point into
 * one token, and records whether any special character appeared. label_pattern_matches compares a
 * pattern with no special characters by plain string equality. Otherwise it walks tokens and label
 * code points together, backtracking only to the latest '*', which swallows one more code point on
 * each failure.
 */
#include "platform/glob/label_pattern.hpp"

#include <optional>

#include "platform/core/utf8.hpp"

namespace velmor {

namespace {

// Bytes that do not start a valid UTF-8 sequence decode to values above the
// Unicode range, so they never equal a literal but still count as one
// character.
constexpr char32_t invalid_byte_base = 0x110000;

// Decodes the code point at `pos` and advances past it.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const Utf8Step step = decode_utf8_step(s, pos);
  // An invalid byte becomes invalid_byte_base plus its value, so byte 0xFF gives 0x1100FF. Only
  // that one byte is skipped, and decoding resumes at the next one.
  if (!step.valid) return invalid_byte_base + static_cast<unsigned char>(s[pos++]);
  pos += step.length;
  return step.code_point;
}

bool is_separator(char32_t c) { return c == '/' || c == '\\'; }

ErrorValue pattern_error(std::string_view text, std::string_view reason) {
  return ErrorValue("invalid label pattern \"" + std::string(text) + "\": " + std::string(reason));
}

}  // namespace

bool LabelPattern::set_contains(std::uint32_t set, char32_t c) const {
  const Set& s = sets_[set];
  bool found = false;
  for (const Range& r : s.ranges) {
    if (c >= r.first && c <= r.last) {
      found = true;
      break;
    }
  }
  // Comparing with negated inverts the answer. For "[!a-c]", 'b' is found, so true != true gives
  // false.
  return found != s.negated;
}

Result<LabelPattern> compile_label_pattern(std::string_view text) {
  LabelPattern pattern;
  // source_ is set before any check so that source() returns the text as given. Literal patterns
  // are matched directly against it.
  pattern.source_ = std::string(text);

  if (!is_valid_utf8(text)) return pattern_error(text, "the text is not valid UTF-8");
  const std::u32string cps = decode_utf8(text);

  using Kind = LabelPattern::TokenKind;
  bool special = false;
  for (std::size_t i = 0; i < cps.size();) {
    const char32_t c = cps[i];
    if (c == '?') {
      special = true;
      pattern.tokens_.push_back({Kind::any_one, 0, 0});
      ++i;
    } else if (c == '*') {
      special = true;
      std::size_t run = 0;
      while (i + run < cps.size() && cps[i + run] == '*') ++run;
      // A run of three or more stars is an error. One star is an ordinary any-run, and two are
      // checked below.
      if (run > 2) return pattern_error(text, "more than two '*' in a row");
      if (run == 2) {
        const bool starts_component = i == 0 || is_separator(cps[i - 1]);
        const bool ends_component = i + 2 == cps.size() || is_separator(cps[i + 2]);
        if (!starts_component || !ends_component) {
          return pattern_error(text,
                               "'**' must be a whole component between '/' or '\\' separators");
        }
      }
      i += run;
      // "**/" also matches no component at all: the separator goes with it.
      if (run == 2 && i < cps.size()) ++i;
      if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Kind::any_run) {
        pattern.tokens_.push_back({Kind::any_run, 0, 0});
      }
    } else if (c == '[') {
      special = true;
      std::size_t j = i + 1;
      LabelPattern::Set set{{}, false};
      // '!' negates only right after '['. Anywhere else in the set it is an ordinary member.
      if (j < cps.size() && cps[j] == '!') {
        set.negated = true;
        ++j;
      }
      const std::size_t first_member = j;
      std::optional<std::size_t> close;
      for (std::size_t k = first_member; k < cps.size(); ++k) {
        // A ']' right after the opening is a member when another ']' closes.
        if (cps[k] == ']' && k != first_member) {
          close = k;
          break;
        }
      }
      // When no later ']' closes the set, "[]" is reported as an empty set and anything else as
      // unclosed. "[]]" is a set holding ']'.
      if (!close) {
        if (first_member < cps.size() && cps[first_member] == ']') {
          return pattern_error(text, "empty character set");
        }
        return pattern_error(text, "'[' has no closing ']'");
      }
      for (std::size_t k = first_member; k < *close;) {
        // A '-' forms a range only when there is a member on each side inside the set. In "[a-]",
        // close is 3, so k + 2 < 3 fails and 'a' and '-' become single members.
        if (k + 2 < *close && cps[k + 1] == '-') {
          if (cps[k] > cps[k + 2]) {
            const std::u32string_view range = std::u32string_view(cps).substr(k, 3);
            return pattern_error(text, "range " + to_utf8(range) + " is reversed");
          }
          set.ranges.push_back({cps[k], cps[k + 2]});
          k += 3;
        } else {
          set.ranges.push_back({cps[k], cps[k]});
          ++k;
        }
      }
      // The token stores the index the set will receive in sets_, which is the current size before
      // the push.
      pattern.tokens_.push_back({Kind::set, 0, static_cast<std::uint32_t>(pattern.sets_.size())});
      pattern.sets_.push_back(std::move(set));
      i = *close + 1;
    } else {
      pattern.tokens_.push_back({Kind::literal, c, 0});
      ++i;
    }
  }
  pattern.literal_ = !special;
  return pattern;
}

bool label_pattern_matches(const LabelPattern& pattern, std::string_view label) {
  if (pattern.literal_) return label == pattern.source_;

  using Kind = LabelPattern::TokenKind;
  const auto& tokens = pattern.tokens_;
  std::size_t t = 0;
  std::size_t pos = 0;
  // Where to resume after the latest '*': the token after it and the label
  // position it has consumed up to.
  std::optional<std::size_t> star_token;
  std::size_t star_pos = 0;

  // The loop runs while either side remains. Trailing '*' tokens are therefore consumed after the
  // label ends, and label text left after the last token falls through to backtracking.
  while (pos < label.size() || t < tokens.size()) {
    if (t < tokens.size() && tokens[t].kind == Kind::any_run) {
      star_token = ++t;
      star_pos = pos;
      continue;
    }
    if (t < tokens.size() && pos < label.size()) {
      std::size_t next = pos;
      const char32_t c = next_code_point(label, next);
      const auto& token = tokens[t];
      // Set tokens test only valid code points, so no set, negated or not, matches an invalid
      // byte. '?' and '*' still consume such a byte.
      const bool ok =
          token.kind == Kind::any_one || (token.kind == Kind::literal && token.code_point == c) ||
          (token.kind == Kind::set && c < invalid_byte_base && pattern.set_contains(token.set, c));
      if (ok) {
        ++t;
        pos = next;
        continue;
      }
    }
    // With no '*' to extend, or with that '*' already reaching the label's end, no alignment
    // remains and the match fails.
    if (!star_token || star_pos >= label.size()) return false;
    // Let the latest '*' take one more character and retry from there.
    next_code_point(label, star_pos);
    t = *star_token;
    pos = star_pos;
  }
  return true;
}

}  // namespace velmor
