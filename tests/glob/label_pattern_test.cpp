#include "platform/glob/label_pattern.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

struct MatchCase {
  const char* pattern;
  const char* label;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << "pattern \"" << c.pattern << "\" on \"" << c.label << "\"";
}

class LabelPatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(LabelPatternMatch, MatchesWholeLabel) {
  const MatchCase& c = GetParam();
  auto pattern = compile_label_pattern(c.pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error().message();
  EXPECT_EQ(label_pattern_matches(*pattern, c.label), c.matches)
      << "pattern " << c.pattern << ", label " << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabelPatternMatch,
    testing::Values(
        // Literal labels: exact, case-sensitive, whole label.
        MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
        MatchCase{"main", "main1", false}, MatchCase{"main", "mai", false},
        MatchCase{"main", "quick", false}, MatchCase{"main", "", false},
        MatchCase{"quick", "quick", true}, MatchCase{"", "", true}, MatchCase{"", "a", false},
        MatchCase{"fenêtre", "fenêtre", true}, MatchCase{"fenêtre", "fenetre", false},
        // '?' is one code point, not one byte.
        MatchCase{"m?in", "main", true}, MatchCase{"m?in", "mäin", true},
        MatchCase{"m?in", "min", false}, MatchCase{"m?in", "maain", false},
        MatchCase{"?", "日", true}, MatchCase{"??", "日", false},
        // '*' is any run, including none.
        MatchCase{"*", "", true}, MatchCase{"*", "anything/at all", true},
        MatchCase{"main*", "main", true}, MatchCase{"main*", "main-2", true},
        MatchCase{"main*", "xmain", false}, MatchCase{"*-window", "settings-window", true},
        MatchCase{"a*b*c", "aXbYbZc", true}, MatchCase{"a*b*c", "aXbYbZ", false},
        MatchCase{"*a*a*a", "aaaa", true}, MatchCase{"*ab", "aab", true},
        // Sets, ranges and negation.
        MatchCase{"win[123]", "win2", true}, MatchCase{"win[123]", "win4", false},
        MatchCase{"win[0-9]", "win7", true}, MatchCase{"win[0-9]", "winx", false},
        MatchCase{"[a-cx-z]", "y", true}, MatchCase{"[a-cx-z]", "d", false},
        MatchCase{"[!a-c]", "d", true}, MatchCase{"[!a-c]", "b", false},
        MatchCase{"[!a-c]", "", false}, MatchCase{"[a-]", "-", true}, MatchCase{"[-a]", "-", true},
        MatchCase{"[]]", "]", true}, MatchCase{"[!]]", "]", false}, MatchCase{"[!]]", "x", true},
        MatchCase{"[*?]", "*", true}, MatchCase{"[*?]", "a", false}, MatchCase{"[α-ω]", "λ", true},
        MatchCase{"[α-ω]", "a", false},
        // '**' as a whole component.
        MatchCase{"**", "", true}, MatchCase{"**", "a/b\\c", true},
        MatchCase{"a/**/b", "a/b", true}, MatchCase{"a/**/b", "a/x/y/b", true},
        MatchCase{"a/**/b", "b", false}, MatchCase{"a/**", "a/", true},
        MatchCase{"a/**", "a/x/y", true}, MatchCase{"**/b", "b", true},
        MatchCase{"**/b", "x/b", true}, MatchCase{"a\\**\\b", "a\\x\\b", true}));

TEST(LabelPattern, KeepsItsSource) {
  auto pattern = compile_label_pattern("win-[0-9]*");
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(pattern->source(), "win-[0-9]*");
}

TEST(LabelPattern, RefusesMalformedPatterns) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"win[12", "invalid label pattern \"win[12\": '[' has no closing ']'"},
      {"[", "invalid label pattern \"[\": '[' has no closing ']'"},
      {"[!", "invalid label pattern \"[!\": '[' has no closing ']'"},
      {"[]", "invalid label pattern \"[]\": empty character set"},
      {"[!]", "invalid label pattern \"[!]\": empty character set"},
      {"[z-a]", "invalid label pattern \"[z-a]\": range z-a is reversed"},
      {"a**",
       "invalid label pattern \"a**\": '**' must be a whole component between '/' or '\\' "
       "separators"},
      {"**a",
       "invalid label pattern \"**a\": '**' must be a whole component between '/' or '\\' "
       "separators"},
      {"a/**b/c",
       "invalid label pattern \"a/**b/c\": '**' must be a whole component between '/' or '\\' "
       "separators"},
      {"a/***", "invalid label pattern \"a/***\": more than two '*' in a row"},
      {"ma\xFFin", "invalid label pattern \"ma\xFFin\": the text is not valid UTF-8"},
      // The text is quoted as it is; print_error_line makes the printed line one line.
      {"a\r\n[", "invalid label pattern \"a\r\n[\": '[' has no closing ']'"},
      {"[\xC3\xA9-a]", "invalid label pattern \"[\xC3\xA9-a]\": range \xC3\xA9-a is reversed"},
  };
  for (const Case& c : cases) {
    auto pattern = compile_label_pattern(c.text);
    ASSERT_FALSE(pattern.ok()) << c.text;
    EXPECT_EQ(pattern.error().message(), c.message);
  }
}

TEST(LabelPattern, InvalidBytesInLabelsCountAsOneCharacter) {
  auto literal = compile_label_pattern("m?in");
  ASSERT_TRUE(literal.ok());
  EXPECT_TRUE(label_pattern_matches(*literal, "m\xFFin"));
  auto set = compile_label_pattern("m[a-z]in");
  ASSERT_TRUE(set.ok());
  EXPECT_FALSE(label_pattern_matches(*set, "m\xFFin"));
}

}  // namespace
}  // namespace velmor
