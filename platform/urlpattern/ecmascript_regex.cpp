// Translates an ECMAScript regular expression into a PCRE2 pattern with the same meaning and
// compiles it. Translator parses the source by recursive descent (disjunction, alternative, term,
// atom and character classes) and writes PCRE2 syntax into one output string. Along the way it
// records where each capture group opens and which groups it added itself. Once parsing is done,
// back-reference numbers held between markers are rewritten to final PCRE2 group numbers, because
// the added groups shift the numbering. compile builds the PCRE2 code with UTF mode, JIT and match
// limits, and installs a callout when the translation needs one. test and exec run matches, and
// exec maps PCRE2 captures back to the source's groups.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/urlpattern/ecmascript_regex.hpp"

#include <pcre2.h>

#include <algorithm>
#include <cstdio>

#include "platform/urlpattern/code_points.hpp"

namespace velmor::urlpattern_detail {

namespace {

// ECMAScript WhiteSpace and LineTerminator, as members of a PCRE2 class.
constexpr std::string_view whitespace_members =
    "\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}";
// Matches any one code point, line terminators included.
constexpr std::string_view any_code_point = "[\\s\\S]";

// Formats a code point as a PCRE2 hex escape, so U+2028 becomes "\x{2028}".
std::string hex_escape(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  return buf;
}

// One code point as a PCRE2 literal (also valid inside a class).
std::string literal(char32_t c) {
  // Only ASCII letters and digits are emitted bare. Everything else is hex-escaped so that no
  // character can act as PCRE2 syntax, and '.' becomes "\x{2E}".
  if (is_ascii_alpha(c) || is_ascii_digit(c)) return std::string(1, static_cast<char>(c));
  return hex_escape(c);
}

// ECMAScript SyntaxCharacter, which an atom may identity-escape.
bool is_syntax_character(char32_t c) {
  return std::u32string_view(U"^$\\.*+?()[]{}|").find(c) != std::u32string_view::npos;
}

// Characters that must be escaped inside a class, so "[(]" is rejected.
bool is_class_set_syntax_character(char32_t c) {
  return std::u32string_view(U"()[]{}/-\\|").find(c) != std::u32string_view::npos;
}

// Doubling one of these inside a class, as in "[!!]", is rejected.
bool is_class_set_reserved_double_punctuator(char32_t c) {
  return std::u32string_view(U"&!#$%*+,.:;<=>?@^`~").find(c) != std::u32string_view::npos;
}

// Punctuators a class may escape, so "\&" stands for '&'.
bool is_class_set_reserved_punctuator(char32_t c) {
  return std::u32string_view(U"&-!#%,:;<=>@`~").find(c) != std::u32string_view::npos;
}

// An operand of a class: something that matches exactly one code point.
struct ClassOperand {
  std::string matcher;  // a PCRE2 expression matching one code point
  std::string members;  // the same as members of a PCRE2 class, when possible
  // True when members can merge into an enclosing PCRE2 class. False forces the enclosing class to
  // build an alternation.
  bool simple = false;
};

// Marks a numeric back-reference until group numbers are final.
constexpr char reference_mark = '\x01';

// Output of Translator::run, consumed by EcmaRegex::compile.
struct Translation {
  std::string pattern;
  std::vector<std::uint32_t> user_groups;  // PCRE2 numbers of the source's groups
  // Set when the pattern holds the empty-iteration callout, so compile installs
  // fail_empty_iteration.
  bool has_callouts = false;
};

// ECMAScript fails an iteration of a quantified group that matches the empty
// string once the minimum count is reached; PCRE2 accepts it. Groups under a
// quantifier with minimum 0 are wrapped in an extra capture followed by this
// callout, which fails the iteration when that capture is empty.
constexpr std::string_view empty_iteration_check = "(?C1)";

// Translates one ECMAScript source. It is used once through run(), and its state records parse
// position, groups and the first error.
class Translator {
 public:
  // The source is decoded to code points so positions index whole characters.
  explicit Translator(std::string_view source) : src_(to_code_points(source)) {}

  // Counts groups first so that a "\N" can be checked against the total. A leftover ')' fails, and
  // named references are checked only after parsing because a reference may come before its group.
  Result<Translation> run() {
    count_groups();
    std::string out;
    if (!disjunction(out)) return failure();
    if (pos_ < src_.size()) {
      fail("unmatched ')'");
      return failure();
    }
    for (const std::string& name : referenced_names_) {
      if (std::find(group_names_.begin(), group_names_.end(), name) == group_names_.end()) {
        fail("reference to an unknown group name \"" + name + "\"");
        return failure();
      }
    }
    // Group numbers follow the order of the opening parentheses.
    std::stable_sort(groups_.begin(), groups_.end(),
                     [](const GroupStart& a, const GroupStart& b) { return a.offset < b.offset; });
    Translation translation;
    // PCRE2 numbers groups from 1 by the position of their '('. Skipping synthetic groups gives,
    // for "(a)*", user_groups [2], because the wrapper group added before it is group 1.
    for (std::size_t i = 0; i < groups_.size(); ++i) {
      if (!groups_[i].synthetic)
        translation.user_groups.push_back(static_cast<std::uint32_t>(i + 1));
    }
    // Each back-reference holds a source group number between two marks. That text is replaced by
    // the PCRE2 number, so "\1" in "(a)*\1" becomes "\g{2}".
    for (std::size_t at = out.find(reference_mark); at != std::string::npos;
         at = out.find(reference_mark, at)) {
      const std::size_t end = out.find(reference_mark, at + 1);
      const std::size_t user_number = std::stoul(out.substr(at + 1, end - at - 1));
      const std::string number = std::to_string(translation.user_groups[user_number - 1]);
      out.replace(at, end - at + 1, number);
      // The search resumes after the inserted number, which holds no mark.
      at += number.size();
    }
    translation.pattern = std::move(out);
    translation.has_callouts = has_callouts_;
    return translation;
  }

 private:
  bool at_end() const { return pos_ >= src_.size(); }
  // Returns 0 past the end. Callers pair tests with at_end() where 0 could be a real source code
  // point.
  char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : 0;
  }
  bool looking_at(std::u32string_view s) const { return src_.compare(pos_, s.size(), s) == 0; }
  // Keeps only the first message, so later failures on the way up the call chain do not overwrite
  // the cause.
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  Result<Translation> failure() const {
    return ErrorValue("invalid regular expression: " + error_);
  }

  // Number of capturing groups, needed to tell back-references apart.
  void count_groups() {
    // Inside a class '(' is literal and is not counted. A backslash skips the code point after it.
    // "(?<name>" counts as a group, while "(?:", "(?=", "(?!", "(?<=" and "(?<!" do not.
    bool in_class = false;
    for (std::size_t i = 0; i < src_.size(); ++i) {
      const char32_t c = src_[i];
      if (c == U'\\') {
        ++i;
      } else if (c == U'[') {
        in_class = true;
      } else if (c == U']') {
        in_class = false;
      } else if (c == U'(' && !in_class) {
        if (i + 1 < src_.size() && src_[i + 1] == U'?') {
          if (i + 3 < src_.size() && src_[i + 2] == U'<' && src_[i + 3] != U'=' &&
              src_[i + 3] != U'!') {
            ++total_groups_;
          }
        } else {
          ++total_groups_;
        }
      }
    }
  }

  // The '|' separators are copied as they are. The loop ends at ')' or at the end, which callers
  // check.
  bool disjunction(std::string& out) {
    if (!alternative(out)) return false;
    while (peek() == U'|' && !at_end()) {
      ++pos_;
      out += '|';
      if (!alternative(out)) return false;
    }
    return true;
  }

  bool alternative(std::string& out) {
    // Stops at '|' or ')', which belong to the enclosing disjunction or group.
    while (!at_end() && peek() != U'|' && peek() != U')') {
      if (!term(out)) return false;
    }
    return true;
  }

  bool term(std::string& out) {
    const char32_t c = peek();
    // ECMAScript without the multiline flag matches '^' and '$' only at the very start and end.
    // PCRE2's '$' would also match before a final newline, so \A and \z are used.
    if (c == U'^') {
      ++pos_;
      out += "\\A";
      return no_quantifier();
    }
    if (c == U'$') {
      ++pos_;
      out += "\\z";
      return no_quantifier();
    }
    if (c == U'\\' && (peek(1) == U'b' || peek(1) == U'B')) {
      out += peek(1) == U'b' ? "\\b" : "\\B";
      pos_ += 2;
      return no_quantifier();
    }
    // Lookarounds copy their opening text and a translated body. They are not capture groups and
    // may not be quantified.
    if (looking_at(U"(?=") || looking_at(U"(?!") || looking_at(U"(?<=") || looking_at(U"(?<!")) {
      // "(?<=" and "(?<!" are four code points long, "(?=" and "(?!" three.
      const std::size_t length = peek(2) == U'<' ? 4 : 3;
      out += to_utf8(src_.substr(pos_, length));
      pos_ += length;
      if (!disjunction(out)) return false;
      if (peek() != U')' || at_end()) return fail("unclosed lookaround");
      ++pos_;
      out += ')';
      return no_quantifier();
    }
    const bool group = c == U'(';
    const std::size_t atom_start = out.size();
    if (!atom(out)) return false;
    const std::size_t quantifier_start = out.size();
    // Reset just before this term's quantifier, because terms nested in the atom have already
    // overwritten it.
    min_zero_ = false;
    if (!quantifier(out)) return false;
    // A group whose quantifier allows zero repetitions is wrapped in a new capture plus the check.
    // "(x)*" becomes "(?:((x))(?C1))*".
    if (group && min_zero_) {
      const std::string quantifier_text = out.substr(quantifier_start);
      out.resize(quantifier_start);
      constexpr std::string_view opening = "(?:(";
      out.insert(atom_start, opening);
      // Groups opening at or after the insertion point shift by the four inserted characters,
      // which keeps the sort by offset correct.
      for (GroupStart& g : groups_) {
        if (g.offset >= atom_start) g.offset += opening.size();
      }
      // The new capture's '(' is the last character of the inserted text.
      groups_.push_back({atom_start + opening.size() - 1, true});
      out += ")" + std::string(empty_iteration_check) + ")" + quantifier_text;
      has_callouts_ = true;
    }
    return true;
  }

  bool no_quantifier() {
    const char32_t c = peek();
    if (!at_end() && (c == U'*' || c == U'+' || c == U'?' || c == U'{')) {
      return fail("nothing to repeat");
    }
    return true;
  }

  // Appends ASCII digits to text. Returns true if at least one was read.
  bool digits(std::string& text) {
    const std::size_t start = pos_;
    while (is_ascii_digit(peek()) && !at_end()) text += static_cast<char>(src_[pos_++]);
    return pos_ > start;
  }

  // Copies the quantifier. min_zero_ is set for '*' and '?' and for braces whose minimum is all
  // zeros, such as "{00,3}". A trailing '?' makes the quantifier lazy and is copied too.
  bool quantifier(std::string& out) {
    if (at_end()) return true;
    const char32_t c = peek();
    if (c == U'*' || c == U'+' || c == U'?') {
      out += static_cast<char>(c);
      min_zero_ = c != U'+';
      ++pos_;
    } else if (c == U'{') {
      ++pos_;
      std::string min;
      std::string max;
      if (!digits(min)) return fail("incomplete quantifier");
      bool comma = false;
      if (peek() == U',') {
        comma = true;
        ++pos_;
        digits(max);
      }
      if (peek() != U'}' || at_end()) return fail("incomplete quantifier");
      ++pos_;
      // The decimal strings are compared by length, then lexically, so "{10,9}" fails without
      // converting either number.
      if (!max.empty() && (min.size() > max.size() || (min.size() == max.size() && min > max))) {
        return fail("numbers out of order in {} quantifier");
      }
      out += "{" + min + (comma ? "," : "") + max + "}";
      min_zero_ = min.find_first_not_of('0') == std::string::npos;
    } else {
      return true;
    }
    if (peek() == U'?' && !at_end()) {
      out += '?';
      ++pos_;
    }
    return true;
  }

  // Accepts ASCII letters, '_' and, after the first character, digits, then consumes the closing
  // '>'. A '$', an empty name or a missing '>' fails.
  bool group_name(std::string& name) {
    // Group names of this engine are ASCII identifiers.
    const std::size_t start = pos_;
    while (!at_end() && peek() != U'>') {
      const char32_t c = peek();
      const bool ok =
          c == U'_' || c == U'$' || is_ascii_alpha(c) || (pos_ > start && is_ascii_digit(c));
      if (!ok || c == U'$') return fail("invalid group name");
      name += static_cast<char>(c);
      ++pos_;
    }
    if (at_end() || name.empty()) return fail("invalid group name");
    ++pos_;  // '>'
    return true;
  }

  bool atom(std::string& out) {
    const char32_t c = peek();
    switch (c) {
      case U'.':
        ++pos_;
        // ECMAScript '.' excludes exactly these four line terminators, so an explicit negated
        // class is used.
        out += "[^\\n\\r\\x{2028}\\x{2029}]";
        return true;
      case U'(': {
        ++pos_;
        if (looking_at(U"?:")) {
          pos_ += 2;
          out += "(?:";
        } else if (looking_at(U"?<")) {
          pos_ += 2;
          std::string name;
          if (!group_name(name)) return false;
          // A name may be defined only once in a pattern.
          if (std::find(group_names_.begin(), group_names_.end(), name) != group_names_.end()) {
            return fail("duplicate group name \"" + name + "\"");
          }
          group_names_.push_back(name);
          // The offset is taken before the '(' is appended, so it points at that '('.
          groups_.push_back({out.size(), false});
          out += "(?<" + name + ">";
        } else if (peek() == U'?') {
          return fail("invalid group");
        } else {
          groups_.push_back({out.size(), false});
          out += '(';
        }
        if (!disjunction(out)) return false;
        if (peek() != U')' || at_end()) return fail("unterminated group");
        ++pos_;
        out += ')';
        return true;
      }
      case U'[': {
        ++pos_;
        ClassOperand operand;
        if (!character_class(operand)) return false;
        // A class becomes one matcher: either a PCRE2 class or an alternation with lookaheads.
        out += operand.matcher;
        return true;
      }
      case U'\\':
        ++pos_;
        return atom_escape(out);
      case U'*':
      case U'+':
      case U'?':
      case U'{':
        return fail("nothing to repeat");
      case U'}':
      case U']':
        return fail("lone quantifier bracket");
      default:
        ++pos_;
        // The literal is escaped through literal(), so any code point stands for itself.
        out += literal(c);
        return true;
    }
  }

  // Escapes that stand for one code point; false with no error when `c`
  // starts none of them.
  bool character_escape(char32_t& value) {
    const char32_t c = peek();
    switch (c) {
      case U'f':
        value = 0x0C;
        ++pos_;
        return true;
      case U'n':
        value = 0x0A;
        ++pos_;
        return true;
      case U'r':
        value = 0x0D;
        ++pos_;
        return true;
      case U't':
        value = 0x09;
        ++pos_;
        return true;
      case U'v':
        value = 0x0B;
        ++pos_;
        return true;
      case U'c':
        if (is_ascii_alpha(peek(1))) {
          // The letter's value modulo 32 gives the control character, so "\cA" is 65 % 32 = 1 and
          // "\ca" is 97 % 32 = 1 as well.
          value = peek(1) % 32;
          pos_ += 2;
          return true;
        }
        return fail("invalid control escape");
      case U'0':
        // "\0" is NUL only when no digit follows, so "\01" fails.
        if (is_ascii_digit(peek(1))) return fail("invalid decimal escape");
        value = 0;
        ++pos_;
        return true;
      case U'x':
        if (is_ascii_hex_digit(peek(1)) && is_ascii_hex_digit(peek(2))) {
          // Exactly two hex digits, so "\x41" is 0x41.
          value = static_cast<char32_t>(std::stoul(to_utf8(src_.substr(pos_ + 1, 2)), nullptr, 16));
          pos_ += 3;
          return true;
        }
        return fail("invalid \\x escape");
      case U'u':
        return unicode_escape(value);
      default:
        // Identity escapes are limited to syntax characters and '/', so "\a" fails.
        if (is_syntax_character(c) || c == U'/') {
          value = c;
          ++pos_;
          return true;
        }
        return fail("invalid escape");
    }
  }

  // Reads exactly four hex digits at `at` without moving pos_. Returns false with no error if any
  // is missing.
  bool hex4(std::size_t at, char32_t& value) const {
    if (at + 4 > src_.size()) return false;
    for (std::size_t i = at; i < at + 4; ++i) {
      if (!is_ascii_hex_digit(src_[i])) return false;
    }
    value = static_cast<char32_t>(std::stoul(to_utf8(src_.substr(at, 4)), nullptr, 16));
    return true;
  }

  bool unicode_escape(char32_t& value) {
    // At 'u'.
    if (peek(1) == U'{') {
      std::size_t i = pos_ + 2;
      std::string hex;
      while (i < src_.size() && is_ascii_hex_digit(src_[i])) hex += static_cast<char>(src_[i++]);
      if (hex.empty() || i >= src_.size() || src_[i] != U'}') return fail("invalid unicode escape");
      const std::size_t significant = hex.find_first_not_of('0');
      if (significant != std::string::npos && hex.size() - significant > 6) {
        return fail("invalid unicode escape");
      }
      value = significant == std::string::npos
                  ? 0
                  : static_cast<char32_t>(std::stoul(hex.substr(significant), nullptr, 16));
      if (value > 0x10FFFF) return fail("invalid unicode escape");
      pos_ = i + 1;
      return true;
    }
    char32_t lead = 0;
    if (!hex4(pos_ + 1, lead)) return fail("invalid unicode escape");
    pos_ += 5;
    value = lead;
    char32_t trail = 0;
    if (lead >= 0xD800 && lead <= 0xDBFF && peek() == U'\\' && peek(1) == U'u' &&
        hex4(pos_ + 2, trail) && trail >= 0xDC00 && trail <= 0xDFFF) {
      value = 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
      pos_ += 6;
    }
    return true;
  }

  // \d \D \s \S \w \W \p{..} \P{..} (at the letter); false with no error when
  // none of them.
  bool class_escape(ClassOperand& operand, bool& found) {
    found = true;
    const char32_t c = peek();
    switch (c) {
      case U'd':
      case U'D':
      case U'w':
      case U'W': {
        // Without PCRE2_UCP these escapes stay ASCII-only as in ECMAScript, so they are copied as
        // they are.
        const std::string text = std::string("\\") + static_cast<char>(c);
        operand = {text, text, true};
        ++pos_;
        return true;
      }
      case U's':
        // PCRE2's \s without UCP is ASCII-only, so ECMAScript's whitespace set is spelled out.
        operand = {"[" + std::string(whitespace_members) + "]", std::string(whitespace_members),
                   true};
        ++pos_;
        return true;
      case U'S':
        // A negated class cannot merge into an outer class as members, so "\S" is marked not
        // simple.
        operand = {"[^" + std::string(whitespace_members) + "]", "", false};
        ++pos_;
        return true;
      case U'p':
      case U'P': {
        // Property names may contain letters, digits, '_' and '='. They are passed to PCRE2, which
        // checks them at compile time.
        if (peek(1) != U'{') return fail("invalid property name");
        std::size_t i = pos_ + 2;
        std::string name;
        while (i < src_.size() && src_[i] != U'}') {
          const char32_t n = src_[i++];
          if (!(is_ascii_alpha(n) || is_ascii_digit(n) || n == U'_' || n == U'=')) {
            return fail("invalid property name");
          }
          name += static_cast<char>(n);
        }
        if (i >= src_.size() || name.empty()) return fail("invalid property name");
        const std::string text = std::string("\\") + static_cast<char>(c) + "{" + name + "}";
        operand = {text, text, true};
        pos_ = i + 1;
        return true;
      }
      default:
        found = false;
        return true;
    }
  }

  bool atom_escape(std::string& out) {
    const char32_t c = peek();
    // Back-references are tried first, then named references, then class escapes, then
    // single-character escapes.
    if (at_end()) return fail("\\ at end of pattern");
    if (c >= U'1' && c <= U'9') {
      std::string number;
      digits(number);
      // More than six digits fail before stoul runs, and so does a number above the counted
      // groups: "\2" with one group is invalid.
      if (number.size() > 6 || std::stoul(number) > total_groups_) return fail("invalid escape");
      // The source number is marked until run() knows the final PCRE2 number.
      out += "\\g{" + std::string(1, reference_mark) + number + reference_mark + "}";
      return true;
    }
    if (c == U'k') {
      ++pos_;
      if (peek() != U'<') return fail("invalid named reference");
      ++pos_;
      std::string name;
      if (!group_name(name)) return false;
      // Names are checked against the defined groups in run(), after the whole source is read.
      referenced_names_.push_back(name);
      out += "\\k<" + name + ">";
      return true;
    }
    ClassOperand operand;
    bool found = false;
    if (!class_escape(operand, found)) return false;
    if (found) {
      out += operand.matcher;
      return true;
    }
    char32_t value = 0;
    if (!character_escape(value)) return false;
    out += literal(value);
    return true;
  }

  // One code point of a class set, escapes included.
  bool class_set_character(char32_t& value) {
    const char32_t c = peek();
    if (c == U'\\') {
      ++pos_;
      const char32_t e = peek();
      if (at_end()) return fail("\\ at end of pattern");
      // Inside a class "\b" means backspace (U+0008), not a word boundary.
      if (e == U'b') {
        value = 0x08;
        ++pos_;
        return true;
      }
      if (is_class_set_reserved_punctuator(e)) {
        value = e;
        ++pos_;
        return true;
      }
      return character_escape(value);
    }
    if (is_class_set_syntax_character(c)) {
      std::string shown;
      append_utf8(shown, c);
      return fail("'" + shown + "' must be escaped in a character class");
    }
    // A doubled reserved punctuator such as "!!" is rejected, while a single '!' is a literal.
    if (is_class_set_reserved_double_punctuator(c) && peek(1) == c) {
      return fail("invalid set operation in character class");
    }
    value = c;
    ++pos_;
    return true;
  }

  // A nested class, class escape, string disjunction, character or range.
  bool class_operand(ClassOperand& operand, bool allow_range) {
    if (at_end()) return fail("unterminated character class");
    if (peek() == U'[') {
      ++pos_;
      return character_class(operand);
    }
    if (peek() == U'\\') {
      ++pos_;
      if (peek() == U'q' && peek(1) == U'{') {
        pos_ += 2;
        return string_disjunction(operand);
      }
      bool found = false;
      if (!class_escape(operand, found)) return false;
      if (found) return true;
      // Not a class escape. Steps back so class_set_character reads the backslash and handles the
      // escape.
      --pos_;
    }
    char32_t first = 0;
    if (!class_set_character(first)) return false;
    // A '-' starts a range unless it begins "--", which is subtraction. Operands of && and -- are
    // never ranges.
    if (allow_range && peek() == U'-' && peek(1) != U'-') {
      ++pos_;
      char32_t last = 0;
      if (!class_set_character(last)) return false;
      // Ranges must ascend, so "[z-a]" fails.
      if (last < first) return fail("range out of order in character class");
      const std::string members = literal(first) + "-" + literal(last);
      operand = {"[" + members + "]", members, true};
      return true;
    }
    operand = {literal(first), literal(first), true};
    return true;
  }

  // \q{abc|d}: alternatives of whole strings.
  bool string_disjunction(ClassOperand& operand) {
    // Starts with one empty alternative and opens another at each '|'. So "\q{}" is one empty
    // string, and "\q{a|}" is "a" and an empty string.
    std::vector<std::string> alternatives(1);
    while (true) {
      if (at_end()) return fail("unterminated class string disjunction");
      if (peek() == U'}') {
        ++pos_;
        break;
      }
      if (peek() == U'|') {
        ++pos_;
        alternatives.emplace_back();
        continue;
      }
      char32_t c = 0;
      if (!class_set_character(c)) return false;
      alternatives.back() += literal(c);
    }
    // Longest strings first, as the standard orders them.
    std::stable_sort(
        alternatives.begin(), alternatives.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string matcher = "(?:";
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
      if (i) matcher += '|';
      matcher += alternatives[i];
    }
    // An alternation cannot be a class member, so the operand is not simple.
    operand = {matcher + ")", "", false};
    return true;
  }

  // After '['; consumes up to and including the closing ']'.
  bool character_class(ClassOperand& result) {
    bool negated = false;
    if (peek() == U'^' && !at_end()) {
      negated = true;
      ++pos_;
    }
    std::vector<ClassOperand> operands;
    // A class uses one kind of operation, chosen by what follows its first operand. Mixing kinds,
    // as in "[a&&b--c]", fails.
    enum class Operation { union_of, intersection, subtraction } operation = Operation::union_of;
    if (peek() != U']' || at_end()) {
      ClassOperand first;
      if (!class_operand(first, true)) return false;
      operands.push_back(std::move(first));
      if (looking_at(U"&&"))
        operation = Operation::intersection;
      else if (looking_at(U"--"))
        operation = Operation::subtraction;
    }
    while (true) {
      if (at_end()) return fail("unterminated character class");
      if (peek() == U']') {
        ++pos_;
        break;
      }
      if (operation != Operation::union_of) {
        const std::u32string_view op = operation == Operation::intersection ? U"&&" : U"--";
        if (!looking_at(op)) return fail("invalid set operation in character class");
        pos_ += 2;
        // A third '&' or '-', as in "[a&&&b]", is rejected.
        if (peek() == (operation == Operation::intersection ? U'&' : U'-')) {
          return fail("invalid set operation in character class");
        }
        ClassOperand next;
        if (!class_operand(next, false)) return false;
        operands.push_back(std::move(next));
        continue;
      }
      if (looking_at(U"&&") || looking_at(U"--")) {
        return fail("invalid set operation in character class");
      }
      ClassOperand next;
      if (!class_operand(next, true)) return false;
      operands.push_back(std::move(next));
    }

    std::string positive;
    if (operation == Operation::union_of) {
      const bool all_simple = std::all_of(operands.begin(), operands.end(),
                                          [](const ClassOperand& o) { return o.simple; });
      // "[]" matches nothing through the always-failing "(?!)". "[^]" matches any code point.
      if (operands.empty()) {
        result = negated ? ClassOperand{std::string(any_code_point), "", false}
                         : ClassOperand{"(?!)", "", false};
        return true;
      }
      // When every operand is simple, the members join into one PCRE2 class, so "[a-c\d]" stays
      // "[a-c\d]". A negated result is marked not simple so an outer class cannot absorb it.
      if (all_simple) {
        std::string members;
        for (const ClassOperand& o : operands) members += o.members;
        result = negated ? ClassOperand{"[^" + members + "]", "", false}
                         : ClassOperand{"[" + members + "]", members, true};
        return true;
      }
      positive = "(?:";
      for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i) positive += '|';
        positive += operands[i].matcher;
      }
      positive += ")";
    } else if (operation == Operation::intersection) {
      // Intersection puts lookaheads for all operands but the last, and the last operand consumes
      // the code point, so "[\w&&\d]" becomes "(?:(?=\w)\d)".
      positive = "(?:";
      for (std::size_t i = 0; i + 1 < operands.size(); ++i) {
        positive += "(?=" + operands[i].matcher + ")";
      }
      positive += operands.back().matcher + ")";
    } else {
      // Subtraction rejects each later operand with a negative lookahead, and the first operand
      // consumes, so "[\w--\d]" becomes "(?:(?!\d)\w)".
      positive = "(?:";
      for (std::size_t i = 1; i < operands.size(); ++i) {
        positive += "(?!" + operands[i].matcher + ")";
      }
      positive += operands.front().matcher + ")";
    }
    // A negated complex class refuses positions where the positive form matches, then takes any
    // one code point.
    result = negated ? ClassOperand{"(?:(?!" + positive + ")" + std::string(any_code_point) + ")",
                                    "", false}
                     : ClassOperand{positive, "", false};
    return true;
  }

  struct GroupStart {
    std::size_t offset;  // of its '(' in the output
    // True for wrapper captures added for the empty-iteration check. These are left out of
    // user_groups.
    bool synthetic;
  };

  std::u32string src_;
  std::size_t pos_ = 0;
  // Counted before translation, so back-references can be checked as they are met.
  std::size_t total_groups_ = 0;
  std::vector<GroupStart> groups_;
  // Set by quantifier() for the term currently being parsed.
  bool min_zero_ = false;
  bool has_callouts_ = false;
  std::vector<std::string> group_names_;
  std::vector<std::string> referenced_names_;
  std::string error_;
};

// PCRE2 reports the most recently closed capture, which is the wrapper closed just before "(?C1)".
// Returning 1 when its start equals its end makes PCRE2 backtrack from that empty iteration, and 0
// lets a non-empty one go on.
int fail_empty_iteration(pcre2_callout_block* block, void*) {
  const std::uint32_t group = block->capture_last;
  return block->offset_vector[2 * group] == block->offset_vector[2 * group + 1] ? 1 : 0;
}

using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;
using MatchContext = std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)>;

// Bounds on one match, so that a pattern with many ways to fail (such as a
// long run of wildcards) gives up with an error instead of searching on.
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
// The heap limit is in KiB, so 64 × 1024 is 64 MiB.
constexpr PCRE2_SIZE kHeapLimitKib = 64 * 1024;

ErrorValue match_error(int rc) {
  PCRE2_UCHAR message[256];
  pcre2_get_error_message(rc, message, sizeof message);
  return ErrorValue("regular expression match gave up: " +
                    std::string(reinterpret_cast<const char*>(message)));
}

}  // namespace

// Owns the compiled pattern and its match context. compile creates it through make_shared.
struct EcmaRegex::Code {
  pcre2_code* code = nullptr;
  MatchContext context{nullptr, &pcre2_match_context_free};
  // PCRE2 numbers of the source's groups, in source order.
  std::vector<std::uint32_t> user_groups;
  ~Code() { pcre2_code_free(code); }

  // Runs a match of the whole subject into `data`; the PCRE2 result code.
  int match(std::string_view subject, pcre2_match_data* data) const {
    // Matches from offset 0 using the context's limits and callout.
    const auto run = [&](std::uint32_t options) {
      return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                         options, data, context.get());
    };
    const int rc = run(0);
    // The interpreter has no fixed stack limit where the JIT code ran out.
    return rc == PCRE2_ERROR_JIT_STACKLIMIT ? run(PCRE2_NO_JIT) : rc;
  }
};

Result<EcmaRegex> EcmaRegex::compile(std::string_view source, bool ignore_case) {
  auto translated = Translator(source).run();
  if (!translated) return translated.error();
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  // UTF mode treats pattern and subject as UTF-8. MATCH_UNSET_BACKREF lets a reference to a group
  // that has not matched match the empty string, as in ECMAScript.
  const std::uint32_t options =
      PCRE2_UTF | PCRE2_MATCH_UNSET_BACKREF | (ignore_case ? PCRE2_CASELESS : 0u);
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated->pattern.data()),
                    translated->pattern.size(), options, &error_code, &error_offset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error_code, message, sizeof message);
    return ErrorValue("invalid regular expression: " +
                      std::string(reinterpret_cast<const char*>(message)));
  }
  // If JIT compilation does not succeed, pcre2_match uses the interpreter.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  auto holder = std::make_shared<Code>();
  holder->code = code;
  holder->context.reset(pcre2_match_context_create(nullptr));
  // The holder already owns the code, so its destructor frees it on this early return.
  if (!holder->context) return match_error(PCRE2_ERROR_NOMEMORY);
  pcre2_set_match_limit(holder->context.get(), kMatchLimit);
  pcre2_set_depth_limit(holder->context.get(), kDepthLimit);
  pcre2_set_heap_limit(holder->context.get(), kHeapLimitKib);
  // The callout is needed only when the translation contains "(?C1)".
  if (translated->has_callouts) {
    pcre2_set_callout(holder->context.get(), fail_empty_iteration, nullptr);
  }
  holder->user_groups = std::move(translated->user_groups);
  EcmaRegex regex;
  regex.code_ = std::move(holder);
  regex.translated_ = std::move(translated->pattern);
  return regex;
}

Result<bool> EcmaRegex::test(std::string_view subject) const {
  // test reads no captures, so match data with one offset pair is enough.
  MatchData data(pcre2_match_data_create(1, nullptr), &pcre2_match_data_free);
  if (!data) return match_error(PCRE2_ERROR_NOMEMORY);
  const int rc = code_->match(subject, data.get());
  // Only no-match means false. Other negative codes, such as hitting a limit, become errors.
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return match_error(rc);
  return true;
}

Result<std::optional<EcmaRegex::Captures>> EcmaRegex::exec(std::string_view subject) const {
  // Sized from the pattern, so it holds every group, synthetic ones included.
  MatchData data(pcre2_match_data_create_from_pattern(code_->code, nullptr),
                 &pcre2_match_data_free);
  if (!data) return match_error(PCRE2_ERROR_NOMEMORY);
  const int rc = code_->match(subject, data.get());
  if (rc == PCRE2_ERROR_NOMATCH) return std::optional<Captures>();
  if (rc < 0) return match_error(rc);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  Captures captures;
  captures.reserve(code_->user_groups.size());
  for (const std::uint32_t i : code_->user_groups) {
    // rc is one more than the highest group that was set, so groups at or beyond rc are unset,
    // like those marked PCRE2_UNSET. Both yield nullopt.
    if (static_cast<int>(i) >= rc || ovector[2 * i] == PCRE2_UNSET) {
      captures.emplace_back(std::nullopt);
    } else {
      captures.emplace_back(
          std::string(subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i])));
    }
  }
  return std::optional<Captures>(std::move(captures));
}

}  // namespace velmor::urlpattern_detail
