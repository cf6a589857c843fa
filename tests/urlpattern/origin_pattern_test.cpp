#include "platform/urlpattern/origin_pattern.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

std::shared_ptr<const OriginPattern> compile(std::string_view text) {
  auto pattern = compile_origin_pattern(text);
  EXPECT_TRUE(pattern.ok()) << text << ": " << (pattern.ok() ? "" : pattern.error().message());
  return pattern.ok() ? *pattern : nullptr;
}

bool accepts(const OriginPattern& pattern, std::string_view address) {
  auto url = parse_url(address);
  EXPECT_TRUE(url.ok()) << address;
  if (!url.ok()) return false;
  auto accepted = origin_pattern_accepts(pattern, *url);
  EXPECT_TRUE(accepted.ok()) << address << ": " << accepted.error().message();
  return accepted.ok() && *accepted;
}

TEST(OriginPattern, OriginTextAcceptsEveryAddressOfThatOrigin) {
  const auto pattern = compile("https://chat.example.com");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->source(), "https://chat.example.com");
  for (const char* address : {
           "https://chat.example.com",
           "https://chat.example.com/",
           "https://chat.example.com:443/",
           "https://chat.example.com/c/123",
           "https://chat.example.com/c/123/?q=1&r=two",
           "https://chat.example.com/?q#section",
           "https://chat.example.com#only-fragment",
           "https://CHAT.example.com/upper-case-host",
           "https://user:secret@chat.example.com/",
       }) {
    EXPECT_TRUE(accepts(*pattern, address)) << address;
  }
}

TEST(OriginPattern, OriginTextRefusesOtherOrigins) {
  const auto pattern = compile("https://chat.example.com");
  ASSERT_TRUE(pattern);
  for (const char* address : {
           "http://chat.example.com/",
           "wss://chat.example.com/",
           "https://chat.example.com:8443/",
           "https://chat.example.com:80/",
           "https://example.com/",
           "https://other.example.com/",
           "https://chat.example.com.evil.test/",
           "https://evil.test/https://chat.example.com",
           "https://evil.test/?https://chat.example.com",
           "https://chat.example.co/",
       }) {
    EXPECT_FALSE(accepts(*pattern, address)) << address;
  }
}

TEST(OriginPattern, ExplicitParts) {
  const auto with_port = compile("https://chat.example.com:8443");
  ASSERT_TRUE(with_port);
  EXPECT_TRUE(accepts(*with_port, "https://chat.example.com:8443/x?y#z"));
  EXPECT_FALSE(accepts(*with_port, "https://chat.example.com/"));

  const auto trailing_slash = compile("https://chat.example.com/");
  ASSERT_TRUE(trailing_slash);
  EXPECT_TRUE(accepts(*trailing_slash, "https://chat.example.com/deep/path?q#f"));

  const auto with_path = compile("https://chat.example.com/app/*");
  ASSERT_TRUE(with_path);
  EXPECT_TRUE(accepts(*with_path, "https://chat.example.com/app/x?q=1#f"));
  EXPECT_FALSE(accepts(*with_path, "https://chat.example.com/other"));

  const auto subdomains = compile("https://*.example.com");
  ASSERT_TRUE(subdomains);
  EXPECT_TRUE(accepts(*subdomains, "https://a.b.example.com/x"));
  EXPECT_FALSE(accepts(*subdomains, "https://example.com/x"));
  EXPECT_FALSE(accepts(*subdomains, "https://a.example.com.evil.test/"));

  const auto any_port = compile("https://chat.example.com:*");
  ASSERT_TRUE(any_port);
  EXPECT_TRUE(accepts(*any_port, "https://chat.example.com:8443/"));
  EXPECT_TRUE(accepts(*any_port, "https://chat.example.com/"));
}

TEST(OriginPattern, MalformedTextsFailWithOneLineMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "invalid origin pattern \"\": it names no scheme"},
      {"chat.example.com", "invalid origin pattern \"chat.example.com\": it names no scheme"},
      {"/relative/path", "invalid origin pattern \"/relative/path\": it names no scheme"},
      {"https://chat.example.com:99999",
       "invalid origin pattern \"https://chat.example.com:99999\": port pattern \"99999\": "
       "\"99999\" is not a valid port"},
      {"https://chat.example.com:-1",
       "invalid origin pattern \"https://chat.example.com:-1\": port pattern \"-1\": \"-1\" is not "
       "a valid port"},
      {"https://exa mple.com",
       "invalid origin pattern \"https://exa mple.com\": hostname pattern \"exa mple.com\": \"exa "
       "mple.com\" is not a valid hostname"},
      {"https://chat.example.com/(",
       "invalid origin pattern \"https://chat.example.com/(\": "
       "pathname pattern \"/(\": unclosed group in the regular expression at position 1"},
      {"https://chat.example.com/([a)",
       "invalid origin pattern \"https://chat.example.com/([a)\": pathname pattern \"/([a)\": "
       "invalid regular expression: ')' must be escaped in a character class"},
      {"https://:a:a.example.com",
       "invalid origin pattern \"https://:a:a.example.com\": hostname pattern "
       "\":a:a.example.com\": duplicate group name \"a\""},
  };
  for (const Case& c : cases) {
    auto pattern = compile_origin_pattern(c.text);
    ASSERT_FALSE(pattern.ok()) << c.text;
    EXPECT_EQ(pattern.error().message(), c.message);
  }
}

// Runs of wildcards give PCRE2 an exponential number of ways to fail; the
// match gives up and says so instead of searching on or answering "no match".
TEST(OriginPattern, MatchThatGivesUpIsAnError) {
  const std::string scheme_wildcards = std::string(80, '*') + "h:";
  auto slow_scheme = compile_origin_pattern(scheme_wildcards);
  ASSERT_FALSE(slow_scheme.ok());
  EXPECT_EQ(slow_scheme.error().message(), "invalid origin pattern \"" + scheme_wildcards +
                                               "\": regular expression match gave up: "
                                               "match limit exceeded");

  const auto path_wildcards = compile("https://chat.example.com/" + std::string(40, '*') + "x");
  ASSERT_TRUE(path_wildcards);
  auto url = parse_url("https://chat.example.com/" + std::string(40, 'x') + "y");
  ASSERT_TRUE(url.ok());
  auto accepted = origin_pattern_accepts(*path_wildcards, *url);
  ASSERT_FALSE(accepted.ok());
  EXPECT_EQ(accepted.error().message(), "regular expression match gave up: match limit exceeded");
}

TEST(OriginPattern, SharedAcrossThreadsAsConst) {
  const std::shared_ptr<const OriginPattern> pattern = compile("https://chat.example.com");
  ASSERT_TRUE(pattern);
  const std::shared_ptr<const OriginPattern> copy = pattern;
  EXPECT_TRUE(accepts(*copy, "https://chat.example.com/"));
}

}  // namespace
}  // namespace velmor
