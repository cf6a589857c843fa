/*
 * Tests the ECMAScript regular expression wrapper, the UTF-8 to code point decoder and the public
 * UrlPattern API. The parameterized table checks that compiled patterns follow ECMAScript rules in
 * the places where a PCRE2 backend would behave differently by default. Separate tests cover unset
 * captures, match-limit failures and patterns that must be rejected at compile time. The
 * UrlPattern tests go through create, exec and test, using both string and init inputs, optional
 * base URLs and the ignore-case option.
 */
#include "platform/urlpattern/url_pattern.hpp"

#include <gtest/gtest.h>

#include "platform/urlpattern/code_points.hpp"
#include "platform/urlpattern/ecmascript_regex.hpp"

namespace velmor {
namespace {

using urlpattern_detail::EcmaRegex;

// One table row holds a pattern source, a subject and whether a match is expected. ignore_case
// defaults to false, so most rows compile with the v flag alone.
struct RegexCase {
  const char* pattern;
  const char* subject;
  bool matches;
  bool ignore_case = false;
};

// Googletest finds this overload by argument-dependent lookup and uses it to name each parameter
// in failure output. A row prints as a literal such as /^a$/v on "a\n", with "vi" as the flags
// when ignore_case is set.
void PrintTo(const RegexCase& c, std::ostream* os) {
  *os << "/" << c.pattern << "/" << (c.ignore_case ? "vi" : "v") << " on \"" << c.subject << "\"";
}

class EcmaRegexMatch : public testing::TestWithParam<RegexCase> {};

// exec and test must both succeed and agree with the expected result. For exec, a match is an
// engaged optional of captures. The translated pattern is printed on failure so a mismatch can be
// traced to the conversion.
TEST_P(EcmaRegexMatch, FollowsEcmaScriptSemantics) {
  const RegexCase& c = GetParam();
  auto regex = EcmaRegex::compile(c.pattern, c.ignore_case);
  ASSERT_TRUE(regex.ok()) << regex.error().message();
  auto captures = regex->exec(c.subject);
  ASSERT_TRUE(captures.ok()) << captures.error().message();
  EXPECT_EQ(captures->has_value(), c.matches) << regex->translated();
  auto matched = regex->test(c.subject);
  ASSERT_TRUE(matched.ok()) << matched.error().message();
  EXPECT_EQ(*matched, c.matches) << regex->translated();
}

// Cases where ECMAScript and PCRE2 defaults differ.
INSTANTIATE_TEST_SUITE_P(
    Table, EcmaRegexMatch,
    testing::Values(
        RegexCase{"^a$", "a\n", false},              // '$' only at the very end
        RegexCase{"^.$", "\n", false},               // '.' excludes line terminators
        RegexCase{"^.$", "\xE2\x80\xA8", false},     // U+2028
        RegexCase{"^.$", "\xF0\x9F\x98\x80", true},  // one code point, not two units
        RegexCase{"^\\s$", "\xEF\xBB\xBF", true},    // U+FEFF is white space
        RegexCase{"^\\s$", "\xC2\xA0", true}, RegexCase{"^\\S$", "\xC2\xA0", false},
        RegexCase{"^\\d$", "\xD9\xA3", false},  // Arabic-Indic digit is not \d
        RegexCase{"^\\w$", "\xC3\xA9", false},
        RegexCase{"^\\v$", "\x0B", true},  // \v is one control character
        RegexCase{"^\\v$", "\n", false}, RegexCase{"^\\cJ$", "\n", true},
        RegexCase{"^\\u{1F600}$", "\xF0\x9F\x98\x80", true},
        RegexCase{"^\\uD83D\\uDE00$", "\xF0\x9F\x98\x80", true},
        RegexCase{"^\\x41\\u0042$", "AB", true}, RegexCase{"^\\p{Lu}+$", "\xC3\x89T\xC3\x89", true},
        RegexCase{"^\\P{Lu}$", "a", true},
        RegexCase{"^(a)?\\1b$", "b", true},  // unset group matches empty
        RegexCase{"^(?<x>a|b)\\k<x>$", "bb", true}, RegexCase{"^[^]$", "\n", true},
        RegexCase{"^[]$", "", false}, RegexCase{"^[[a-z]--[aeiou]]+$", "bcd", true},
        RegexCase{"^[[a-z]--[aeiou]]+$", "bad", false}, RegexCase{"^[\\d&&[0-4]]$", "3", true},
        RegexCase{"^[\\d&&[0-4]]$", "7", false}, RegexCase{"^[^\\d&&[0-4]]$", "7", true},
        RegexCase{"^[\\q{abc|d}x]$", "abc", true}, RegexCase{"^[\\-\\]]+$", "-]", true},
        RegexCase{"^a{2,3}$", "aaa", true}, RegexCase{"^a{2,3}$", "aaaa", false},
        RegexCase{"^(?=a)[a-c](?!b)", "ac", true}, RegexCase{"^\\bfoo\\b$", "foo", true},
        RegexCase{"^caf\xC3\xA9$", "CAF\xC3\x89", true, true},
        RegexCase{"^caf\xC3\xA9$", "CAF\xC3\x89", false, false}));

// std::nullopt marks a group that took no part in the match, which is different from an empty
// string. For "^(a*)?b$" on "b", the group could match empty, but it must stay unset. For
// "^(?:x(a*))*$" on "xax", the last iteration matches x with an empty a*, so the group holds ""
// rather than "a".
TEST(EcmaRegex, EmptyIterationOfAnOptionalGroupLeavesItUnset) {
  struct Case {
    const char* pattern;
    const char* subject;
    EcmaRegex::Captures captures;
  };
  // Each expected list has one entry per capturing group, in group order, and does not include the
  // whole match.
  const Case cases[] = {
      {"^(a*)?b$", "b", {std::nullopt}},
      {"^(a*)?b$", "aab", {"aa"}},
      {"^(.*)(.*)?$", "foobar", {"foobar", std::nullopt}},
      {"^(?:x(a*))*$", "xax", {""}},
      // Back-references keep their numbers next to the added checks.
      {"^(a*)?(b)\\2$", "bb", {std::nullopt, "b"}},
      {"^(?<n>a*)?c\\k<n>$", "c", {std::nullopt}},
  };
  for (const Case& c : cases) {
    auto regex = EcmaRegex::compile(c.pattern, false);
    ASSERT_TRUE(regex.ok()) << c.pattern << ": " << regex.error().message();
    const auto captures = regex->exec(c.subject);
    ASSERT_TRUE(captures.ok() && captures->has_value()) << c.pattern << " " << regex->translated();
    EXPECT_EQ(**captures, c.captures) << c.pattern << " " << regex->translated();
  }
}

// Forty greedy (.*) groups before "h$" run against 40 h's and a trailing x. No match exists, and
// the number of ways to split the subject grows far past the engine's match limit. Both exec and
// test must report the limit as an error with this exact message, never as a plain false.
TEST(EcmaRegex, MatchThatGivesUpIsAnErrorNotANoMatch) {
  std::string pattern = "^";
  for (int i = 0; i < 40; ++i) pattern += "(.*)";
  pattern += "h$";
  auto regex = EcmaRegex::compile(pattern, false);
  ASSERT_TRUE(regex.ok()) << regex.error().message();
  const std::string subject = std::string(40, 'h') + "x";
  const std::string message = "regular expression match gave up: match limit exceeded";
  auto captures = regex->exec(subject);
  ASSERT_FALSE(captures.ok());
  EXPECT_EQ(captures.error().message(), message);
  auto matched = regex->test(subject);
  ASSERT_FALSE(matched.ok());
  EXPECT_EQ(matched.error().message(), message);
  // The same expression still answers where the search is short.
  auto short_match = regex->test("hh");
  ASSERT_TRUE(short_match.ok()) << short_match.error().message();
  EXPECT_TRUE(*short_match);
}

// Every pattern here must fail to compile. The list mixes PCRE-only syntax, such as \H, (?R) and
// (?i), with malformed quantifiers, groups, escapes and back-references, and with class forms that
// the v flag does not accept.
TEST(EcmaRegex, RefusesWhatEcmaScriptRefuses) {
  for (const char* pattern :
       {"\\H",      "(?R)",      "a{",          "a}",   "]",      "\\m", "(?i)a", "a**",
        "(?<1a>x)", "\\k<nope>", "(a",          "a)",   "[a",     "[(]", "[a-]",  "[z-a]",
        "[a&&&b]",  "\\2(a)",    "\\u{110000}", "\\x4", "(?=a)*", "^*",  "[a--]"}) {
    EXPECT_FALSE(EcmaRegex::compile(pattern, false).ok()) << pattern;
  }
}

// to_code_points decodes UTF-8 into a UTF-32 string. Well-formed input maps one code point per
// sequence.
TEST(UrlPatternCodePoints, EachByteOfAnIllFormedSequenceBecomesOneReplacement) {
  using urlpattern_detail::to_code_points;
  EXPECT_EQ(to_code_points("a\xC3\xA9\xF0\x9F\x98\x80"), U"a\u00E9\U0001F600");
  // A truncated sequence gives one U+FFFD per byte consumed, and the following "A" is still
  // decoded normally.
  EXPECT_EQ(to_code_points("\xE2\x82"
                           "A"),
            U"\uFFFD\uFFFDA");
  // Three bytes the decoder rejects as a sequence, plus a lone 0xFF, produce four replacements.
  EXPECT_EQ(to_code_points("\xED\xA0\x80\xFF"), U"\uFFFD\uFFFD\uFFFD\uFFFD");
}

// The hostname ":sub" is a named group, and it captures "api". The pathname group :id(\d+) carries
// a custom regexp, which is what makes has_regexp_groups true. The trailing * becomes an unnamed
// group keyed "0" that spans "settings/a". Groups are name/value pairs in pattern order.
TEST(UrlPattern, ExecGivesGroupsOfEachComponent) {
  auto pattern = UrlPattern::create(std::string("https://:sub.example.com/users/:id(\\d+)/*"));
  ASSERT_TRUE(pattern.ok()) << pattern.error().message();
  EXPECT_EQ(pattern->hostname(), ":sub.example.com");
  EXPECT_EQ(pattern->pathname(), "/users/:id(\\d+)/*");
  EXPECT_TRUE(pattern->has_regexp_groups());

  auto result = pattern->exec(std::string("https://api.example.com/users/42/settings/a"));
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(result->has_value());
  const UrlPatternResult& r = **result;
  ASSERT_EQ(r.hostname.groups.size(), 1u);
  EXPECT_EQ(r.hostname.groups[0].first, "sub");
  EXPECT_EQ(r.hostname.groups[0].second, "api");
  ASSERT_EQ(r.pathname.groups.size(), 2u);
  EXPECT_EQ(r.pathname.groups[0].second, "42");
  EXPECT_EQ(r.pathname.groups[1].first, "0");
  EXPECT_EQ(r.pathname.groups[1].second, "settings/a");

  // "abc" fails \d+, so the result is false rather than an error.
  auto other = pattern->test(std::string("https://api.example.com/users/abc/x"));
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(*other);
}

TEST(UrlPattern, RelativeInputsUseTheBase) {
  // The relative pattern string is resolved against the base given at creation.
  auto pattern = UrlPattern::create(std::string("/books/:id"), std::string("https://example.com"));
  ASSERT_TRUE(pattern.ok()) << pattern.error().message();
  auto relative = pattern->test(std::string("/books/7"), std::string("https://example.com/x"));
  ASSERT_TRUE(relative.ok());
  EXPECT_TRUE(*relative);
  // A string that is no URL at all simply does not match.
  auto invalid = pattern->test(std::string("/books/7"));
  ASSERT_TRUE(invalid.ok());
  EXPECT_FALSE(*invalid);
}

// A relative pattern string with no base fails to create. An init dictionary combined with a base
// string is refused, both by create and by exec.
TEST(UrlPattern, ArgumentErrors) {
  EXPECT_FALSE(UrlPattern::create(std::string("/relative")).ok());
  UrlPatternInit init;
  init.pathname = "/a";
  EXPECT_FALSE(UrlPattern::create(init, std::string("https://example.com")).ok());
  auto pattern = UrlPattern::create(init);
  ASSERT_TRUE(pattern.ok());
  EXPECT_FALSE(pattern->exec(init, std::string("https://example.com")).ok());
}

TEST(UrlPattern, IgnoreCaseCoversPathSearchAndHash) {
  // The first field of UrlPatternOptions turns on ignore case.
  auto pattern = UrlPattern::create(std::string("https://example.com/Foo?Bar#Baz"), std::nullopt,
                                    UrlPatternOptions{true});
  ASSERT_TRUE(pattern.ok());
  // The pathname, search and hash differ only in letter case, and the test still passes.
  auto matched = pattern->test(std::string("https://EXAMPLE.com/fOO?bAR#bAZ"));
  ASSERT_TRUE(matched.ok());
  EXPECT_TRUE(*matched);
}

}  // namespace
}  // namespace velmor
