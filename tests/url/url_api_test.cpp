// ParsedUrl accessors, error texts, state overrides and the helpers other parts build on.

#include <gtest/gtest.h>

#include "platform/url/url.hpp"

namespace velmor {
namespace {

// The scheme and host are lowercased, and port 443 is dropped as the https default, so the record
// holds no port. Dot segments are removed while %7e stays as written, the space in the query
// becomes %20, and the userinfo keeps its case.
TEST(ParsedUrl, AccessorsGiveSerializedComponents) {
  const Result<ParsedUrl> url =
      parse_url("HTTPS://User:Pw@Example.COM:443/a/./b/../c%7e?q=1 2#frag");
  ASSERT_TRUE(url.ok()) << url.error().message();
  EXPECT_EQ(url_scheme(*url), "https");
  EXPECT_EQ(url_host(*url), "example.com");
  EXPECT_EQ(url_path(*url), "/a/c%7e");
  EXPECT_EQ(url_query(*url), "q=1%202");
  EXPECT_EQ(url_text(*url), "https://User:Pw@example.com/a/c%7e?q=1%202#frag");
  EXPECT_EQ(url->record().port, std::nullopt);
}

TEST(ParsedUrl, HostAndQueryNullness) {
  struct Case {
    const char* input;
    std::optional<std::string> host;
    std::string path;
    std::optional<std::string> query;
  };
  // A nullopt host means there is no host at all, while "" is an empty host, as in file URLs where
  // localhost also turns into "". Likewise "?" gives an empty query rather than none. "0x7f.1"
  // reads as hex 127 followed by a last part that fills the remaining bytes.
  const Case cases[] = {
      {"http://[0:0::1]:8080/", "[::1]", "/", std::nullopt},
      {"http://h/?", "h", "/", ""},
      {"http://0x7f.1/", "127.0.0.1", "/", std::nullopt},
      {"file:///tmp/x", "", "/tmp/x", std::nullopt},
      {"file://localhost/c:/x", "", "/c:/x", std::nullopt},
      {"mailto:someone@example.com?subject=hi", std::nullopt, "someone@example.com", "subject=hi"},
      {"web+demo:/.//not-a-host/", std::nullopt, "//not-a-host/", std::nullopt},
      {"non-special://", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const Result<ParsedUrl> url = parse_url(c.input);
    ASSERT_TRUE(url.ok()) << c.input << ": " << url.error().message();
    EXPECT_EQ(url_host(*url), c.host) << c.input;
    EXPECT_EQ(url_path(*url), c.path) << c.input;
    EXPECT_EQ(url_query(*url), c.query) << c.input;
  }
}

TEST(ParsedUrl, ResolvesAgainstBase) {
  const Result<ParsedUrl> base = parse_url("https://chat.example/app/index.html?x#y");
  ASSERT_TRUE(base.ok());
  struct Case {
    const char* input;
    const char* text;
  };
  // A relative path climbs from the base directory; "?z" replaces the query and drops the
  // fragment, while "#top" keeps the query. Backslashes count as slashes for a special scheme, and
  // an absolute URL ignores the base.
  const Case cases[] = {
      {"../img/a.png", "https://chat.example/img/a.png"},
      {"?z", "https://chat.example/app/index.html?z"},
      {"#top", "https://chat.example/app/index.html?x#top"},
      {"//other.example/p", "https://other.example/p"},
      {"\\\\other.example\\p", "https://other.example/p"},
      {"mailto:a@b", "mailto:a@b"},
  };
  for (const Case& c : cases) {
    const Result<ParsedUrl> url = parse_url(c.input, *base);
    ASSERT_TRUE(url.ok()) << c.input << ": " << url.error().message();
    EXPECT_EQ(url_text(*url), c.text) << c.input;
  }
}

TEST(ParsedUrl, ErrorTextNamesInputAndReason) {
  struct Case {
    const char* input;
    const char* message;
  };
  // The message has the form invalid URL: "input" (error name). Control bytes are written as \xNN
  // and quotes get a backslash, so the message stays on one line.
  const Case cases[] = {
      {"chat/index.html", R"(invalid URL: "chat/index.html" (missing-scheme-non-relative-URL))"},
      {"http://h:65536/", R"(invalid URL: "http://h:65536/" (port-out-of-range))"},
      {"http://h:8o/", R"(invalid URL: "http://h:8o/" (port-invalid))"},
      {"http://user@/", R"(invalid URL: "http://user@/" (host-missing))"},
      {"http://a b/", R"(invalid URL: "http://a b/" (domain-to-ASCII))"},
      {"http://[::1/", R"(invalid URL: "http://[::1/" (IPv6-unclosed))"},
      {"http://1.2.3.256/", R"(invalid URL: "http://1.2.3.256/" (IPv4-out-of-range-part))"},
      {"\x01x\n\"", R"(invalid URL: "\x01x\x0A\"" (missing-scheme-non-relative-URL))"},
  };
  for (const Case& c : cases) {
    const Result<ParsedUrl> url = parse_url(c.input);
    ASSERT_FALSE(url.ok()) << c.input;
    EXPECT_EQ(url.error().message(), c.message);
  }
}

TEST(ParsedUrl, BadInputNeverCrashes) {
  const std::string inputs[] = {
      std::string(),
      std::string("\0", 1),
      std::string("http://\0/", 9),
      "http://\xff\xfe/",
      "http://a\xed\xa0\x80/",
      "h\xc3ttp://x/\xe2\x82",
      "http://%ff/",
      "http://%/",
      "http://[",
      "http://[]",
      "http://[:::]/",
      "http://[1:2:3:4:5:6:7:8:9]/",
      "http://[::1.2.3.4.5]/",
      "http://0x100000000/",
      "http://99999999999999999999999/",
      "http://" + std::string(5000, 'a') + "." + std::string(70, '\xc3') + "/",
      "http://h:" + std::string(40, '9') + "/",
      "file:" + std::string(300, '/') + "c|",
      std::string(2000, '@'),
      "a:" + std::string(1000, '%'),
  };
  // Every accepted input must parse again from its own serialization, and every rejection must
  // give a one-line message.
  for (const std::string& input : inputs) {
    const Result<ParsedUrl> url = parse_url(input);
    if (url.ok()) {
      EXPECT_TRUE(parse_url(url_text(*url)).ok()) << url_text(*url);
    } else {
      EXPECT_EQ(url.error().message().find('\n'), std::string::npos);
    }
  }
}

// Runs `input` against a copy of `start` with `state`; gives the new serialization or "failure".
std::string override_result(const char* start, std::string_view input, UrlParserState state) {
  Result<UrlRecord> url = basic_url_parse(start);
  // "bad start" keeps a mistake in a case's start URL apart from a failure of the override itself.
  if (!url) return "bad start";
  if (!basic_url_parse_with_override(input, *url, state)) return "failure";
  return serialize_url(*url);
}

TEST(UrlStateOverride, SetterSemantics) {
  using S = UrlParserState;
  struct Case {
    const char* start;
    const char* input;
    S state;
    const char* expected;
  };
  // Scheme changes between special and non-special, or to file when there are credentials, leave
  // the URL unchanged rather than failing. The hostname state refuses a port. An empty host fails
  // for special schemes and for userinfo, and "localhost" empties a file host. A port keeps its
  // leading digits, and the path state adds its segments after the existing path.
  const Case cases[] = {
      {"http://h:8080/p", "https:", S::scheme_start, "https://h:8080/p"},
      {"http://h:443/p", "https:", S::scheme_start, "https://h/p"},
      {"http://h/p", "foo:", S::scheme_start, "http://h/p"},  // special to non-special: no change
      {"foo://h/p", "http:", S::scheme_start, "foo://h/p"},
      {"http://u@h/", "file:", S::scheme_start, "http://u@h/"},
      {"http://h/", "1x:", S::scheme_start, "failure"},
      {"http://h/", "ht tp:", S::scheme_start, "failure"},
      {"http://h/", "new.example", S::host, "http://new.example/"},
      {"http://h/", "new.example:81", S::host, "http://new.example:81/"},
      {"http://h/", "new.example:81", S::hostname, "failure"},
      {"http://h/", "", S::host, "failure"},
      {"foo://u@h/", "", S::host, "failure"},
      {"foo://h/", "", S::host, "foo:///"},
      {"file://h/x", "localhost", S::host, "file:///x"},
      {"http://h/", "8080", S::port, "http://h:8080/"},
      {"http://h:1/", "80", S::port, "http://h/"},
      {"http://h/", "8080abc", S::port, "http://h:8080/"},
      {"http://h/", "abc", S::port, "failure"},
      {"http://h/", "65536", S::port, "failure"},
      {"http://h/a/b", "x/../y z", S::path_start, "http://h/a/b/y%20z"},
      {"http://h/p", "a#b", S::query, "http://h/p?a%23b"},
      {"http://h/p", "a b", S::fragment, "http://h/p#a%20b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(override_result(c.start, c.input, c.state), c.expected)
        << c.start << " <- \"" << c.input << "\"";
  }
}

TEST(UrlHelpers, PercentEncoding) {
  EXPECT_EQ(utf8_percent_encode("Say what\u203D", PercentEncodeSet::userinfo),
            "Say%20what%E2%80%BD");
  // With the form set and true as the last argument, a space becomes '+', while '+' and '=' are
  // percent-encoded.
  EXPECT_EQ(
      utf8_percent_encode("1+1 = 2", PercentEncodeSet::application_x_www_form_urlencoded, true),
      "1%2B1+%3D+2");
  EXPECT_EQ(utf8_percent_encode("a/b?c#d%", PercentEncodeSet::component), "a%2Fb%3Fc%23d%25");
  // A byte that is not valid UTF-8 is encoded as the replacement character.
  EXPECT_EQ(utf8_percent_encode("\xff", PercentEncodeSet::c0_control), "%EF%BF%BD");
  EXPECT_TRUE(in_percent_encode_set('\'', PercentEncodeSet::special_query));
  EXPECT_FALSE(in_percent_encode_set('\'', PercentEncodeSet::query));
  EXPECT_TRUE(in_percent_encode_set('`', PercentEncodeSet::fragment));
  EXPECT_FALSE(in_percent_encode_set('`', PercentEncodeSet::query));
  EXPECT_TRUE(in_percent_encode_set(0x80, PercentEncodeSet::c0_control));
  EXPECT_FALSE(in_percent_encode_set('*', PercentEncodeSet::application_x_www_form_urlencoded));
}

TEST(UrlHelpers, HostsAndOrigins) {
  // The second argument marks an opaque host: case and percent escapes are kept, but a space is
  // still refused. IPv6 compression picks the first of two equally long zero runs.
  EXPECT_EQ(parse_host("[2001:db8:0:0:1:0:0:1]", false).value(), "[2001:db8::1:0:0:1]");
  EXPECT_EQ(parse_host("EXAMPLE.com", false).value(), "example.com");
  EXPECT_EQ(parse_host("EXAMPLE.com", true).value(), "EXAMPLE.com");
  EXPECT_EQ(parse_host("a%20b", true).value(), "a%20b");
  EXPECT_FALSE(parse_host("a b", true).ok());
  EXPECT_FALSE(parse_host("exa%23mple.org", false).ok());
  EXPECT_EQ(domain_to_ascii("B\u00FCcher.de").value(), "xn--bcher-kva.de");
  // The true flag makes underscores an error; without it they pass.
  EXPECT_FALSE(domain_to_ascii("a_b.com", true).ok());
  EXPECT_EQ(domain_to_ascii("a_b.com").value(), "a_b.com");
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("file"), std::nullopt);

  struct Case {
    const char* input;
    const char* origin;
  };
  // An explicit default port is left out of the origin. A blob URL takes the origin of its inner
  // URL only for an http or https inner scheme, and file and about URLs have the opaque origin
  // "null".
  const Case cases[] = {
      {"https://a.example:8443/x", "https://a.example:8443"},
      {"ws://a.example:80/", "ws://a.example"},
      {"blob:https://whatwg.org/d0360e2f", "https://whatwg.org"},
      {"blob:ftp://x/", "null"},
      {"file:///x", "null"},
      {"about:blank", "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serialize_origin(basic_url_parse(c.input).value()), c.origin) << c.input;
  }
}

}  // namespace
}  // namespace velmor
