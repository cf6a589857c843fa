#include "src/navigation/navigation_guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/compiled_values.hpp"

namespace velmor {
namespace {

const std::string kDomainPrefix = "guardedDomain must be a plain domain like \"" +
                                  std::string(compiled_values.service_domain) + "\", got ";

Result<NavigationGuard> build(std::string_view domain, std::vector<std::string_view> allow) {
  return build_navigation_guard(domain, allow);
}

std::string entry_message(std::string_view quoted_entry, std::string_view quoted_domain) {
  return "allow entry " + std::string(quoted_entry) +
         " is not a host or *.subdomain pattern inside " + std::string(quoted_domain);
}

TEST(BuildNavigationGuard, NormalisesDomainAndEntries) {
  auto guard = build("Example.COM.", {"app.example.com", "*.Cdn.Example.com.", "example.com",
                                      "*.example.com", "app.example.com"});
  ASSERT_TRUE(guard) << guard.error().message();
  EXPECT_EQ(guard->guarded_domain, "example.com");
  const std::vector<std::pair<bool, std::string>> expected = {{false, "app.example.com"},
                                                              {true, "cdn.example.com"},
                                                              {false, "example.com"},
                                                              {true, "example.com"},
                                                              {false, "app.example.com"}};
  ASSERT_EQ(guard->allow_rules.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(guard->allow_rules[i].wildcard, expected[i].first) << i;
    EXPECT_EQ(guard->allow_rules[i].host, expected[i].second) << i;
  }
}

TEST(BuildNavigationGuard, RemovesOnlyOneTrailingDotOfTheDomain) {
  auto guard = build("example.com..", {"example.com.."});
  ASSERT_TRUE(guard) << guard.error().message();
  EXPECT_EQ(guard->guarded_domain, "example.com.");
  EXPECT_EQ(guard->allow_rules.at(0).host, "example.com.");

  auto refused = build("example.com..", {"example.com."});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), entry_message(R"("example.com.")", R"("example.com.")"));
}

TEST(BuildNavigationGuard, OtherCharactersAreNeitherLoweredNorRestricted) {
  auto guard = build(
      "B\xc3\x9c"
      "CHER.DE",
      {"WWW.B\xc3\x9c"
       "CHER.DE",
       "a b\n.b\xc3\x9c"
       "cher.de"});
  ASSERT_TRUE(guard) << guard.error().message();
  EXPECT_EQ(guard->guarded_domain,
            "b\xc3\x9c"
            "cher.de");
  EXPECT_EQ(guard->allow_rules.at(0).host,
            "www.b\xc3\x9c"
            "cher.de");
  EXPECT_EQ(guard->allow_rules.at(1).host,
            "a b\n.b\xc3\x9c"
            "cher.de");
}

TEST(BuildNavigationGuard, RefusesDomainsThatAreNotPlain) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"", R"("")"},
      {".", R"("")"},
      {"localhost", R"("localhost")"},
      {"LOCALHOST.", R"("localhost")"},
      {"*.example.com", R"("*.example.com")"},
      {".example.com", R"(".example.com")"},
      {"..", R"(".")"},
      {"Tab\tHost", R"("tab\thost")"},
      {"a\x01"
       "com",
       R"("a\u{1}com")"},
      {"quo\"te", R"("quo\"te")"},
  };
  for (const auto& [domain, shown] : cases) {
    auto guard = build(domain, {"example.com"});
    ASSERT_FALSE(guard) << domain;
    EXPECT_EQ(guard.error().message(), kDomainPrefix + shown) << domain;
  }
}

TEST(BuildNavigationGuard, DomainIsCheckedBeforeTheAllowList) {
  auto guard = build("localhost", {});
  ASSERT_FALSE(guard);
  EXPECT_EQ(guard.error().message(), kDomainPrefix + R"("localhost")");
}

TEST(BuildNavigationGuard, RefusesAnEmptyAllowList) {
  auto guard = build("example.com", {});
  ASSERT_FALSE(guard);
  EXPECT_EQ(guard.error().message(), "allow must list at least the app's own origin host");
}

TEST(BuildNavigationGuard, RefusesEntriesThatAreNotHostsInsideTheDomain) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"", R"("")"},
      {".", R"(".")"},
      {"*.", R"("*.")"},
      {"*..", R"("*..")"},
      {"*", R"("*")"},
      {"*example.com", R"("*example.com")"},
      {"*.*.example.com", R"("*.*.example.com")"},
      {"a.*.example.com", R"("a.*.example.com")"},
      {".example.com", R"(".example.com")"},
      {"other.org", R"("other.org")"},
      {"badexample.com", R"("badexample.com")"},
      {"Evil-Example.COM.", R"("Evil-Example.COM.")"},
      {"example.com.evil.org", R"("example.com.evil.org")"},
      {"line\nbreak.example.org", R"("line\nbreak.example.org")"},
      {"back\\slash.example.org", R"("back\\slash.example.org")"},
  };
  for (const auto& [entry, shown] : cases) {
    auto guard = build("Example.com", {entry});
    ASSERT_FALSE(guard) << entry;
    EXPECT_EQ(guard.error().message(), entry_message(shown, R"("example.com")")) << entry;
  }
}

TEST(BuildNavigationGuard, ReportsTheFirstRefusedEntry) {
  auto guard = build("example.com", {"app.example.com", "other.org", "*."});
  ASSERT_FALSE(guard);
  EXPECT_EQ(guard.error().message(), entry_message(R"("other.org")", R"("example.com")"));
}

TEST(BuildNavigationGuard, WildcardRuleDoesNotAdmitItsOwnHost) {
  auto guard = build("example.com", {"*.example.com"});
  ASSERT_TRUE(guard);
  EXPECT_FALSE(navigation_guard_admits_host(*guard, "example.com"));
  EXPECT_TRUE(navigation_guard_admits_host(*guard, "a.example.com"));
  EXPECT_TRUE(navigation_guard_admits_host(*guard, "a.b.example.com"));
}

}  // namespace
}  // namespace velmor
