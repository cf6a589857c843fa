/*
 * Tests parse_version, to_string and compare_versions for versions of the form major.minor.patch
 * with optional pre-release and build parts. Parsing is checked part by part, by round trips and
 * by the exact message for each malformed text; comparison by walking an ascending list.
 */
#include "platform/semver/semantic_version.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// On failure the helper records it and returns a default version, so the test goes on and later
// checks fail by mismatch.
SemanticVersion v(std::string_view text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error().message());
  return parsed.ok() ? *parsed : SemanticVersion{};
}

// Identifiers are kept as text, so "007" keeps its zeros and "x-y" stays one identifier.
TEST(ParseVersion, ReadsEveryPart) {
  const SemanticVersion version = v("1.22.333-beta.11.x-y+build.007.z");
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 22u);
  EXPECT_EQ(version.patch, 333u);
  EXPECT_EQ(version.pre_release, (std::vector<std::string>{"beta", "11", "x-y"}));
  EXPECT_EQ(version.build, (std::vector<std::string>{"build", "007", "z"}));
}

// Includes the largest 64-bit major and a pre-release made of the single identifier "-".
TEST(ParseVersion, CanonicalTextRoundTrips) {
  for (const char* text :
       {"0.0.0", "1.2.0", "1.2.3-alpha", "1.2.3-0.3.7", "1.0.0+20130313144700",
        "1.0.0-x.7.z.92+exp.sha.5114f85", "18446744073709551615.0.0", "1.0.0--", "1.0.0-a-b+c-d"}) {
    EXPECT_EQ(to_string(v(text)), text);
  }
}

// Messages quote the text with control bytes written as \x0A-style escapes. Everything after the
// first '+' is build metadata, so "a+b" is one identifier, and a leading '-' fails the part count
// rather than the number check.
TEST(ParseVersion, RefusesMalformedTexts) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "invalid semantic version \"\": the text is empty"},
      {"1.2", "invalid semantic version \"1.2\": expected major.minor.patch"},
      {"1", "invalid semantic version \"1\": expected major.minor.patch"},
      {"1.2.3.4",
       "invalid semantic version \"1.2.3.4\": expected major.minor.patch, found more than three "
       "numbers"},
      {"01.2.3", "invalid semantic version \"01.2.3\": major version has a leading zero"},
      {"1.02.3", "invalid semantic version \"1.02.3\": minor version has a leading zero"},
      {"1.2.03", "invalid semantic version \"1.2.03\": patch version has a leading zero"},
      {"1..3", "invalid semantic version \"1..3\": minor version is empty"},
      {"v1.2.3", "invalid semantic version \"v1.2.3\": major version \"v1\" is not a number"},
      {" 1.2.3", "invalid semantic version \" 1.2.3\": major version \" 1\" is not a number"},
      {"1.2.3-", "invalid semantic version \"1.2.3-\": pre-release has an empty identifier"},
      {"1.2.3+", "invalid semantic version \"1.2.3+\": build metadata has an empty identifier"},
      {"1.2.3-a..b",
       "invalid semantic version \"1.2.3-a..b\": pre-release has an empty identifier"},
      {"1.2.3-01",
       "invalid semantic version \"1.2.3-01\": pre-release identifier \"01\" has a leading zero"},
      {"1.2.3-a_b",
       "invalid semantic version \"1.2.3-a_b\": pre-release identifier \"a_b\" may only hold "
       "[0-9A-Za-z-]"},
      {"1.2.3+a+b",
       "invalid semantic version \"1.2.3+a+b\": build metadata identifier \"a+b\" may only hold "
       "[0-9A-Za-z-]"},
      {"1.2.3\n",
       "invalid semantic version \"1.2.3\\x0A\": patch version \"3\\x0A\" is not a number"},
      {"18446744073709551616.0.0",
       "invalid semantic version \"18446744073709551616.0.0\": major version is too large"},
      {"1.99999999999999999999.0",
       "invalid semantic version \"1.99999999999999999999.0\": minor version is too large"},
      {"-1.2.3", "invalid semantic version \"-1.2.3\": expected major.minor.patch"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_version(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

// Pre-releases rank below the release; numeric identifiers compare as numbers and below
// alphanumeric ones; a longer identifier list wins when the shorter is its prefix. Build metadata
// also takes part: 1.0.0 ranks below 1.0.0+0.
TEST(CompareVersions, FollowsPrecedence) {
  // Each text is lower than the next.
  const char* ascending[] = {
      "0.9.99",
      "1.0.0-0",
      "1.0.0-2",
      "1.0.0-10",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.beta",
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0-rc.1",
      "1.0.0",
      "1.0.0+0",
      "1.0.0+1",
      "1.0.0+1.a",
      "1.0.0+a",
      "1.2.0-beta.1",
      "1.2.0",
      "1.2.0+1",
      "1.2.1-beta.1",
      "1.10.0",
      "2.0.0",
      "18446744073709551615.0.0",
  };
  // Each adjacent pair is checked in both directions and through operator<.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const SemanticVersion lower = v(ascending[i]);
    const SemanticVersion higher = v(ascending[i + 1]);
    EXPECT_LT(compare_versions(lower, higher), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_versions(higher, lower), 0) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_TRUE(lower < higher);
  }
}

// Equality includes the build part.
TEST(CompareVersions, EqualOnlyWhenTheTextsAgree) {
  EXPECT_EQ(v("1.2.0"), v("1.2.0"));
  EXPECT_EQ(v("1.2.0-rc.1+b.2"), v("1.2.0-rc.1+b.2"));
  EXPECT_NE(v("1.2.0+b"), v("1.2.0"));
  // Numerically equal build identifiers still differ as texts.
  EXPECT_LT(compare_versions(v("1.0.0+1"), v("1.0.0+01")), 0);
  // Numeric identifiers longer than 64 bits compare as numbers.
  EXPECT_LT(compare_versions(v("1.0.0-99999999999999999999"), v("1.0.0-100000000000000000000")), 0);
}

}  // namespace
}  // namespace velmor
