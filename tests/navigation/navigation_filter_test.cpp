// The content rule list built from a guard stops exactly the main-frame
// addresses the guard refuses: its patterns are run with a regex engine over
// serialized addresses and compared with navigation_guard_allows; the lists
// also compile in WebKit.

#include "platform/shell/navigation_filter.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/core/json.hpp"
#include "src/navigation/navigation_handler.hpp"

namespace velmor {
namespace {

struct GuardCase {
  const char* name;
  std::string domain;
  std::vector<std::string_view> allow;
  bool stops_something = true;  // whether any address can name a guarded host
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

const std::vector<GuardCase> kGuards = {
    {"PlainAndWildcard", "example.com", {"app.example.com", "*.cdn.example.com"}},
    {"UpperCaseWithDot", "Example.COM.", {"*.Example.com.", "APP.example.com"}},
    {"TwoTrailingDots", "example.com..", {"app.example.com..", "*.cdn.example.com.."}},
    {"DomainIsAllowedHost", "example.com", {"example.com"}},
    {"DuplicatedRules", "example.com", {"app.example.com", "app.example.com"}},
    {"RegexCharacters", "a+b.example", {"x.a+b.example", "*.w$.a+b.example", "(p).a+b.example"}},
    {"PunycodeDomain", "xn--bcher-kva.example", {"app.xn--bcher-kva.example"}},
    {"UnicodeDomain", "bücher.example", {"app.bücher.example"}, false},
    {"UnicodeRule", "example.com", {"bücher.example.com", "app.example.com"}},
    {"DomainWithPort", "example.com:8443", {"app.example.com:8443"}, false},
    {"DomainWithUserInfo", "user@example.com", {"app.user@example.com"}, false},
    {"NumericDomain", "0.1", {"1.0.1"}},
};

const std::vector<std::string> kAddresses = {
    "https://example.com/",
    "https://EXAMPLE.com./x",
    "https://example.com../",
    "https://example.com.:8443/p?q=1#f",
    "https://app.example.com/",
    "https://APP.Example.COM.:8443/path?query#fragment",
    "https://app.example.com../",
    "https://user:secret@app.example.com/",
    "https://user:secret@blocked.example.com/",
    "https://app.example.com@blocked.example.com/",
    "https://blocked.example.com@app.example.com/",
    "https://x.example.com/",
    "http://x.example.com:80/",
    "https://..example.com/",
    "https://cdn.example.com/",
    "https://a.cdn.example.com/",
    "https://a.b.cdn.example.com.:1/",
    "https://notexample.com/",
    "https://sub.examplexcom/",
    "https://example.com.evil.test/",
    "https://evil.test/app.example.com/",
    "https://evil.test/?u=https://example.com/",
    "https://evil.test/#@example.com/",
    "https://example.com:8443/",
    "https://app.example.com:8443/",
    "ws://x.example.com/",
    "ftp://x.example.com/",
    "file:///x.example.com/",
    "data:text/html,https://x.example.com/",
    "about:blank",
    "https://a+b.example/",
    "https://aab.example/",
    "https://x.a+b.example/",
    "https://y.w$.a+b.example/",
    "https://w$.a+b.example/",
    "https://wx.a+b.example/",
    "https://(p).a+b.example/",
    "https://p.a+b.example/",
    "https://bücher.example/",
    "https://app.bücher.example/",
    "https://BÜCHER.example.com/",
    "https://xn--bcher-kva.example/",
    "https://10.0.0.1/",
    "https://1.0.1/",
    "https://[::1]/",
};

// Runs the rule list as WebKit does for a main-frame document: the last
// matching rule decides, a block stops, ignore-previous-rules lifts earlier
// blocks. Patterns match without regard to case.
bool filter_lets_through(const std::string& rules, const std::string& address) {
  bool blocked = false;
  for (const JsonValue& rule : JsonValue::parse(rules)) {
    const JsonValue& trigger = rule.at("trigger");
    EXPECT_EQ(trigger.at("resource-type"), JsonValue::array({"document"}));
    EXPECT_EQ(trigger.at("load-context"), JsonValue::array({"top-frame"}));
    std::regex pattern(trigger.at("url-filter").get<std::string>(),
                       std::regex::ECMAScript | std::regex::icase);
    if (!std::regex_search(address, pattern)) continue;
    blocked = rule.at("action").at("type") == "block";
  }
  return !blocked;
}

NavigationHandler handler_for(const GuardCase& c) {
  auto guard = build_navigation_guard(c.domain, c.allow);
  EXPECT_TRUE(guard) << guard.error().message();
  // No opener: the refused addresses go nowhere.
  return NavigationHandler{ApplicationHandle::create({}), std::move(*guard)};
}

class NavigationFilterRules : public ::testing::TestWithParam<GuardCase> {};

TEST_P(NavigationFilterRules, StopExactlyTheAddressesTheGuardRefuses) {
  const GuardCase& c = GetParam();
  NavigationHandler handler = handler_for(c);
  auto rules = navigation_filter_rules(guarded_hosts(handler.guard));
  ASSERT_EQ(rules.has_value(), c.stops_something);
  for (const std::string& text : kAddresses) {
    auto url = parse_url(text);
    ASSERT_TRUE(url) << text;
    const std::string serialized(url_text(*url));
    const bool allowed = navigation_guard_allows(handler, *url);
    EXPECT_EQ(rules ? filter_lets_through(*rules, serialized) : true, allowed)
        << serialized << " with " << rules.value_or("no rules");
  }
}

TEST_P(NavigationFilterRules, CompileInWebKit) {
  const GuardCase& c = GetParam();
  auto filter = compile_navigation_filter(guarded_hosts(handler_for(c).guard));
  ASSERT_TRUE(filter) << filter.error().message();
  EXPECT_EQ(*filter != nullptr, c.stops_something);
}

INSTANTIATE_TEST_SUITE_P(Guards, NavigationFilterRules, ::testing::ValuesIn(kGuards),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(NavigationFilter, GuardRefusesTheExpectedAddresses) {
  // The table above compares two answers; this pins a few of them.
  NavigationHandler handler = handler_for(kGuards[0]);
  auto allows = [&](std::string_view text) {
    return navigation_guard_allows(handler, *parse_url(text));
  };
  EXPECT_FALSE(allows("https://example.com/"));
  EXPECT_FALSE(allows("https://app.example.com@blocked.example.com/"));
  EXPECT_FALSE(allows("https://cdn.example.com/"));
  EXPECT_TRUE(allows("https://APP.example.com.:8443/x"));
  EXPECT_TRUE(allows("https://a.cdn.example.com/"));
  EXPECT_TRUE(allows("https://blocked.example.com@app.example.com/"));
}

}  // namespace
}  // namespace velmor
