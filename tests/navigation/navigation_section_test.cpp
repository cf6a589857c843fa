/*
 * Checks how navigation_guard_from_section turns a parsed JSON plugin section into a navigation
 * guard: the order of its checks, the prefixed message of the first one that fails, and the
 * normalised guard it builds. collect_allow_hosts, the step that reads the allow array, is also
 * tested alone.
 */
#include "src/navigation/navigation_section.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/compiled_values.hpp"

namespace velmor {
namespace {

// Every section error begins with this text.
constexpr std::string_view kPrefix = "plugins.velmor-navigation: ";

// An accepted section returns "(accepted)", which no expected message equals, so acceptance shows
// up as a plain mismatch.
std::string section_error(std::string_view section_text) {
  auto guard = navigation_guard_from_section(JsonValue::parse(section_text));
  if (guard) return "(accepted)";
  return guard.error().message();
}

// The guardedDomain type is checked first, so a good allow list cannot hide it; then allow's type,
// its emptiness, whether the domain is plain, and each entry. With "localhost", [1] stops at the
// allow type while ["x"] reaches the domain check.
TEST(NavigationSection, ReportsTheFirstFailingCheckWithThePrefix) {
  const std::string domain_message = std::string(kPrefix) + "guardedDomain must be a string";
  const std::string allow_message = std::string(kPrefix) + "allow must be an array of host strings";
  const std::pair<std::string_view, std::string> cases[] = {
      {R"("example.com")", domain_message},
      {R"(["example.com"])", domain_message},
      {"null", domain_message},
      {"{}", domain_message},
      {R"({"guardedDomain": 5})", domain_message},
      {R"({"guardedDomain": null, "allow": ["example.com"]})", domain_message},
      {R"({"guardedDomain": "example.com"})", allow_message},
      {R"({"guardedDomain": "example.com", "allow": "example.com"})", allow_message},
      {R"({"guardedDomain": "example.com", "allow": {"a": "example.com"}})", allow_message},
      {R"({"guardedDomain": "example.com", "allow": ["example.com", 7]})", allow_message},
      {R"({"guardedDomain": "example.com", "allow": [null]})", allow_message},
      {R"({"guardedDomain": "example.com", "allow": []})",
       std::string(kPrefix) + "allow must list at least the app's own origin host"},
      {R"({"guardedDomain": "localhost", "allow": [1]})", allow_message},
      {R"({"guardedDomain": "localhost", "allow": ["x"]})",
       std::string(kPrefix) + "guardedDomain must be a plain domain like \"" +
           std::string(compiled_values.service_domain) + "\", got \"localhost\""},
      {R"({"guardedDomain": "example.com", "allow": ["Other.org."]})",
       std::string(kPrefix) +
           R"(allow entry "Other.org." is not a host or *.subdomain pattern inside "example.com")"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(section_error(text), expected) << text;
  }
}

// The domain is lower-cased and loses its trailing dot, unknown keys such as "extra" are ignored,
// and a wildcard rule keeps its host without the "*." prefix.
TEST(NavigationSection, BuildsTheGuardFromAValidSection) {
  auto guard = navigation_guard_from_section(JsonValue::parse(
      R"({"guardedDomain": "Example.com.", "allow": ["app.example.com", "*.cdn.example.com"], "extra": 1})"));
  ASSERT_TRUE(guard) << guard.error().message();
  EXPECT_EQ(guard->guarded_domain, "example.com");
  ASSERT_EQ(guard->allow_rules.size(), 2u);
  EXPECT_FALSE(guard->allow_rules[0].wildcard);
  EXPECT_TRUE(guard->allow_rules[1].wildcard);
  EXPECT_EQ(guard->allow_rules[1].host, "cdn.example.com");
}

// Order is kept, and an empty string or an empty array passes this step; emptiness is refused only
// by the full section check. The views borrow the JSON strings, so the JsonValue must outlive
// them.
TEST(CollectAllowHosts, GivesTheTextsInOrderOrTheSectionError) {
  const JsonValue strings = JsonValue::parse(R"(["b.example.com", "a.example.com", ""])");
  auto hosts = collect_allow_hosts(strings.get_ref<const JsonValue::array_t&>());
  ASSERT_TRUE(hosts);
  EXPECT_EQ(*hosts, (std::vector<std::string_view>{"b.example.com", "a.example.com", ""}));
  EXPECT_EQ(hosts->at(0).data(), strings[0].get_ref<const std::string&>().data());  // borrowed

  const JsonValue empty = JsonValue::array();
  auto none = collect_allow_hosts(empty.get_ref<const JsonValue::array_t&>());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  const JsonValue mixed = JsonValue::parse(R"(["a.example.com", true])");
  auto refused = collect_allow_hosts(mixed.get_ref<const JsonValue::array_t&>());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            std::string(kPrefix) + "allow must be an array of host strings");
}

}  // namespace
}  // namespace velmor
