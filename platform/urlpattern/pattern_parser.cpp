/*
 * Parses URL pattern strings into lists of parts and turns those parts back into text: an anchored
 * regular expression with its capture names, or a normalized pattern string. Parsing tokenizes
 * strictly, then a one-pass parser walks the tokens. It gathers plain text in a pending buffer,
 * which is encoded and flushed as a fixed part whenever a group or the end arrives. Each non-fixed
 * part carries an encoded prefix and suffix, a modifier and a name, either its own or the next
 * counter value. Both generators read the same part list and options, whose delimiter shapes the
 * segment wildcard.
 */
#include "platform/urlpattern/pattern_parser.hpp"

#include "platform/urlpattern/code_points.hpp"
#include "platform/urlpattern/tokenizer.hpp"

namespace velmor::urlpattern_detail {

namespace {

constexpr std::string_view full_wildcard_regexp = ".*";

// Lazily matches one or more characters other than the delimiter; with delimiter "/" the result is
// "[^\/]+?", because escape_regexp_string escapes '/'.
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

// none yields the empty string, so callers can append the result unconditionally.
std::string_view modifier_text(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::zero_or_more:
      return "*";
    case PartModifier::optional:
      return "?";
    case PartModifier::one_or_more:
      return "+";
    case PartModifier::none:
      break;
  }
  return "";
}

// `input` with a backslash before each character of `specials`.
std::string backslash_escape(std::string_view input, std::string_view specials) {
  std::string result;
  for (char c : input) {
    if (specials.find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

// Looks only at the first code point of `text`; empty text gives false.
bool first_is_name_part(std::string_view text) {
  const std::u32string cps = to_code_points(text);
  return !cps.empty() && is_identifier_part(cps.front());
}

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  // Each turn of the loop handles exactly one of these: a name or regexp group with an optional
  // one-character prefix, a piece of fixed text, a braced group, or the end token.
  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      // With options prefix "/", the pattern "/:id" consumes the '/' character token and then the
      // name "id", and '/' becomes that part's prefix.
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_token = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_token) {
        std::string prefix = char_token ? char_token->value : "";
        // A preceding character other than the options prefix is not a group prefix; it joins the
        // pending fixed text instead.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_ += prefix;
          prefix.clear();
        }
        // Pending text must become its own fixed part before the group's part, so that part order
        // follows the pattern.
        if (Status s = flush_pending(); !s) return s.error();
        const Token* modifier_token = try_consume_modifier();
        if (Status s = add_part(prefix, name_token, regexp_token, "", modifier_token); !s) {
          return s.error();
        }
        continue;
      }
      // When no name or regexp followed, an already consumed character token is still fixed text;
      // otherwise an escaped character is tried.
      const Token* fixed_token = char_token;
      if (!fixed_token) fixed_token = try_consume(TokenType::escaped_character);
      if (fixed_token) {
        pending_ += fixed_token->value;
        continue;
      }
      // A braced group reads, in order: text, an optional name, an optional regexp or wildcard,
      // more text, the closing brace and an optional modifier.
      if (try_consume(TokenType::open)) {
        const std::string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_token = try_consume_regexp_or_wildcard(name_token);
        const std::string suffix = consume_text();
        if (!try_consume(TokenType::close)) return unexpected("'}'");
        const Token* modifier_token = try_consume_modifier();
        if (Status s = add_part(prefix, name_token, regexp_token, suffix, modifier_token); !s) {
          return s.error();
        }
        continue;
      }
      // Anything else must be the end token; pending text is flushed first so that trailing fixed
      // text is kept.
      if (Status s = flush_pending(); !s) return s.error();
      if (!try_consume(TokenType::end)) return unexpected("the end of the pattern");
    }
    return std::move(parts_);
  }

 private:
  // Returns a pointer into tokens_, which stays valid because tokens_ is never resized after
  // construction.
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  // An asterisk directly after a group is read as the zero_or_more modifier, not as a wildcard.
  const Token* try_consume_modifier() {
    if (const Token* t = try_consume(TokenType::other_modifier)) return t;
    return try_consume(TokenType::asterisk);
  }
  // An asterisk counts as a full wildcard only when no name was consumed; after a name it is left
  // to be read as a modifier.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* t = try_consume(TokenType::regexp);
    if (!name_token && !t) t = try_consume(TokenType::asterisk);
    return t;
  }
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* t = try_consume(TokenType::character);
      if (!t) t = try_consume(TokenType::escaped_character);
      if (!t) break;
      result += t->value;
    }
    return result;
  }

  // Describes the token at the current position, reporting an end token as "the end".
  ErrorValue unexpected(std::string_view wanted) const {
    const Token& t = tokens_[index_];
    std::string found = t.type == TokenType::end ? "the end" : "'" + t.value + "'";
    return ErrorValue("expected " + std::string(wanted) + " but found " + found + " at position " +
                      std::to_string(t.index));
  }

  // Does nothing on empty pending text; if encoding fails, the pending text is kept and the error
  // is returned.
  Status flush_pending() {
    if (pending_.empty()) return {};
    auto encoded = encode_(pending_);
    if (!encoded) return encoded.error();
    pending_.clear();
    Part part;
    part.type = PartType::fixed_text;
    part.value = std::move(*encoded);
    parts_.push_back(std::move(part));
    return {};
  }

  Status add_part(const std::string& prefix, const Token* name_token, const Token* regexp_token,
                  const std::string& suffix, const Token* modifier_token) {
    // Any modifier token value other than "?", "*" or "+" leaves the modifier at none.
    PartModifier modifier = PartModifier::none;
    if (modifier_token) {
      if (modifier_token->value == "?")
        modifier = PartModifier::optional;
      else if (modifier_token->value == "*")
        modifier = PartModifier::zero_or_more;
      else if (modifier_token->value == "+")
        modifier = PartModifier::one_or_more;
    }
    // A braced group holding only text and no modifier, such as "{abc}", merges its text into the
    // pending fixed text around it.
    if (!name_token && !regexp_token && modifier == PartModifier::none) {
      pending_ += prefix;
      return {};
    }
    if (Status s = flush_pending(); !s) return s;
    // Text-only braces with a modifier, such as "{abc}?", become a fixed part carrying that
    // modifier; empty braces with a modifier add nothing.
    if (!name_token && !regexp_token) {
      if (prefix.empty()) return {};
      auto encoded = encode_(prefix);
      if (!encoded) return encoded.error();
      Part part;
      part.type = PartType::fixed_text;
      part.value = std::move(*encoded);
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return {};
    }
    std::string regexp_value;
    if (!regexp_token)
      regexp_value = segment_wildcard_;
    else if (regexp_token->type == TokenType::asterisk)
      regexp_value = full_wildcard_regexp;
    else
      regexp_value = regexp_token->value;

    // A regexp equal to the segment wildcard or to ".*" is stored as that wildcard type with an
    // empty value, so "(.*)" and "*" give the same part.
    PartType type = PartType::regexp;
    if (regexp_value == segment_wildcard_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == full_wildcard_regexp) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    // Unnamed groups are named "0", "1", ... in order of appearance.
    std::string name;
    if (name_token) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    // Compares the name against every earlier part.
    for (const Part& p : parts_) {
      if (p.name == name) return ErrorValue("duplicate group name \"" + name + "\"");
    }
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return encoded_prefix.error();
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return encoded_suffix.error();
    Part part;
    part.type = type;
    part.value = std::move(regexp_value);
    part.modifier = modifier;
    part.name = std::move(name);
    part.prefix = std::move(*encoded_prefix);
    part.suffix = std::move(*encoded_suffix);
    parts_.push_back(std::move(part));
    return {};
  }

  // options_ and encode_ are references, so the caller's options and callback must outlive the
  // parser.
  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  // Fixed text read but not yet emitted as a part.
  std::string pending_;
  std::size_t index_ = 0;
  // Counter for the numeric names of unnamed groups.
  std::size_t next_numeric_name_ = 0;
};

}  // namespace

Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               const EncodingCallback& encode) {
  auto tokens = tokenize(to_code_points(input), TokenizePolicy::strict);
  if (!tokens) return tokens.error();
  return PatternParser(std::move(*tokens), options, encode).run();
}

// Wraps the parts in "^...$". Each non-fixed part adds exactly one capture group and pushes its
// name, in part order, so names[i] labels capture i+1.
RegexAndNames generate_regex_and_names(const std::vector<Part>& parts,
                                       const PatternOptions& options) {
  RegexAndNames out;
  std::string& r = out.regex;
  r = "^";
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      // Fixed text with a modifier is wrapped in a non-capturing group, so the modifier applies to
      // the whole text.
      if (part.modifier == PartModifier::none) {
        r += escape_regexp_string(part.value);
      } else {
        r += "(?:" + escape_regexp_string(part.value) + ")";
        r += modifier_text(part.modifier);
      }
      continue;
    }
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::segment_wildcard)
      value = segment_wildcard_regexp(options);
    else if (part.type == PartType::full_wildcard)
      value = full_wildcard_regexp;
    const bool repeats =
        part.modifier == PartModifier::zero_or_more || part.modifier == PartModifier::one_or_more;
    if (part.prefix.empty() && part.suffix.empty()) {
      // For a repeating part the repetition sits inside the capture, so the group takes every
      // repetition; a segment wildcard with "+" gives "((?:[^\/]+?)+)".
      if (!repeats) {
        r += "(" + value + ")";
        r += modifier_text(part.modifier);
      } else {
        r += "((?:" + value + ")";
        r += modifier_text(part.modifier);
        r += ")";
      }
      continue;
    }
    // Example: "/:id?" with prefix "/" yields "(?:\/([^\/]+?))?".
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (!repeats) {
      r += "(?:" + prefix + "(" + value + ")" + suffix + ")";
      r += modifier_text(part.modifier);
      continue;
    }
    // One value, then any number of suffix+prefix+value runs, all inside one capture. With prefix
    // "/", the part "/:id+" matches "/a/b" and captures "a/b".
    r += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
         suffix + ")";
    // zero_or_more makes the whole group optional; one_or_more leaves it required.
    if (part.modifier == PartModifier::zero_or_more) r += "?";
  }
  r += "$";
  return out;
}

// Writes the parts back as pattern text, adding braces and escapes wherever the output would
// otherwise parse back into different parts.
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += "{" + escape_pattern_string(part.value) + "}";
      result += modifier_text(part.modifier);
      continue;
    }
    // A name starting with a digit is taken as a generated one and is not written out.
    const bool custom_name = !is_ascii_digit(static_cast<unsigned char>(part.name[0]));
    // A suffix, or a prefix other than the options prefix, can only be written inside braces.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // A named segment wildcard followed directly by text starting with an identifier character, or
    // by an unnamed group, needs braces: ":a" followed by fixed "b" would read back as ":ab", and
    // ":a" followed by "(x)" as a regexp for a.
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping = first_is_name_part(next->value);
      } else {
        needs_grouping = is_ascii_digit(static_cast<unsigned char>(next->name[0]));
      }
    }
    // Without braces, a prefixless group after fixed text ending in the options prefix character
    // would take that character as its prefix.
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::fixed_text && !options.prefix.empty() &&
        !previous->value.empty() && previous->value.back() == options.prefix[0]) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::full_wildcard) {
      // Otherwise "(.*)" is written, for example right after a group with no modifier and no
      // prefix, where a bare "*" would read back as that group's modifier.
      if (!custom_name &&
          (!previous || previous->type == PartType::fixed_text ||
           previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(full_wildcard_regexp) + ")";
      }
    }
    // A suffix starting with an identifier character after a named segment wildcard gets a
    // backslash, so it is not read as part of the name.
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        first_is_name_part(part.suffix)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_text(part.modifier);
  }
  return result;
}

// Backslash-escapes the characters that have meaning in pattern syntax.
std::string escape_pattern_string(std::string_view input) {
  return backslash_escape(input, "+*?:{}()\\");
}

// Backslash-escapes the characters special in ECMAScript regular expressions, including '/'.
std::string escape_regexp_string(std::string_view input) {
  return backslash_escape(input, ".+*?^${}()[]|/\\");
}

}  // namespace velmor::urlpattern_detail
