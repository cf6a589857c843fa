/*
 * Splits a pattern string, held as code points, into tokens for the pattern parser. run dispatches
 * on the code point at index_, and every add records a token beginning at index_ and then moves
 * index_ to the given next position. Names after ':' and expressions inside '(' have their own
 * scanners. Malformed input either stops the scan with the kept error or, under the lenient
 * policy, becomes an invalid-character token while scanning goes on.
 */
#include "platform/urlpattern/tokenizer.hpp"

#include "platform/urlpattern/code_points.hpp"

namespace velmor::urlpattern_detail {

namespace {

class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek_and_get_next(index_);
      if (code_point_ == U'*') {
        add_default(TokenType::asterisk);
      } else if (code_point_ == U'+' || code_point_ == U'?') {
        add_default(TokenType::other_modifier);
      } else if (code_point_ == U'\\') {
        // A trailing backslash has nothing to escape; in lenient mode the backslash alone becomes
        // an invalid token.
        if (index_ == input_.size() - 1) {
          if (!error(next_index_, index_, "a pattern may not end with '\\'")) return failure();
          continue;
        }
        // The token begins at the backslash but holds only the escaped code point: for "a\+" it
        // has index 1 and value "+", and index_ moves to 3.
        const std::size_t escaped_index = next_index_;
        get_next();
        add_with_length(TokenType::escaped_character, next_index_, escaped_index);
      } else if (code_point_ == U'{') {
        add_default(TokenType::open);
      } else if (code_point_ == U'}') {
        add_default(TokenType::close);
      } else if (code_point_ == U':') {
        if (!name()) return failure();
      } else if (code_point_ == U'(') {
        if (!regexp()) return failure();
      } else {
        add_default(TokenType::character);
      }
    }
    // The end token has an empty value, so even empty input yields one token.
    add_with_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  void get_next() { code_point_ = input_[next_index_++]; }
  void seek_and_get_next(std::size_t index) {
    next_index_ = index;
    get_next();
  }

  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t value_length) {
    tokens_.push_back({type, index_, to_utf8(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_with_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add(type, next_position, value_position, next_position - value_position);
  }
  void add_default(TokenType type) { add_with_length(type, next_index_, index_); }

  // False when the policy is strict (the error is then kept).
  bool error(std::size_t next_position, std::size_t value_position, std::string message) {
    if (policy_ == TokenizePolicy::strict) {
      error_ = std::move(message);
      return false;
    }
    // The invalid token spans value_position to next_position, usually just the ':' or '(', and
    // scanning resumes after it.
    add_with_length(TokenType::invalid_character, next_position, value_position);
    return true;
  }
  Result<std::vector<Token>> failure() const { return ErrorValue(error_); }

  // For ":id/" the name token is "id" and index_ moves to the '/'; a ':' with no identifier after
  // it is an error.
  bool name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next(name_position);
      const bool first = name_position == name_start;
      const bool valid = first ? is_identifier_start(code_point_) : is_identifier_part(code_point_);
      if (!valid) break;
      name_position = next_index_;
    }
    if (name_position <= name_start) {
      return error(
          name_start, index_,
          "':' at position " + std::to_string(index_) + " must be followed by a group name");
    }
    add_with_length(TokenType::name, name_position, name_start);
    return true;
  }

  // Scans from after the '(' to its matching ')', counting nesting in depth. Only ASCII is
  // accepted, and an escape skips the next code point, so "\)" does not close the group.
  bool regexp() {
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    const std::string where = " in the regular expression at position " + std::to_string(index_);
    while (regexp_position < input_.size()) {
      seek_and_get_next(regexp_position);
      if (code_point_ >= 0x80) return error(regexp_start, index_, "non-ASCII character" + where);
      if (regexp_position == regexp_start && code_point_ == U'?') {
        return error(regexp_start, index_, "'?' may not start a group" + where);
      }
      if (code_point_ == U'\\') {
        if (regexp_position == input_.size() - 1) {
          return error(regexp_start, index_, "unfinished escape" + where);
        }
        get_next();
        if (code_point_ >= 0x80) return error(regexp_start, index_, "non-ASCII character" + where);
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        if (--depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        if (regexp_position == input_.size() - 1) {
          return error(regexp_start, index_, "unclosed group" + where);
        }
        const std::size_t temporary_position = next_index_;
        get_next();
        // Nested groups must be non-capturing; next_index_ is rewound so the '?' is read again on
        // the next pass.
        if (code_point_ != U'?') {
          return error(regexp_start, index_, "capturing groups are not allowed" + where);
        }
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    if (depth != 0) return error(regexp_start, index_, "unclosed group" + where);
    // regexp_position is past the closing ')', which is not counted: for "(ab)" a start of 1 and a
    // position of 4 give the value "ab".
    const std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) return error(regexp_start, index_, "empty group" + where);
    add(TokenType::regexp, regexp_position, regexp_start, regexp_length);
    return true;
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::string error_;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace velmor::urlpattern_detail
