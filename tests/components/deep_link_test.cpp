/*
 * Tests how the deep-link schemes are read from the plugin's configuration section, how
 * find_deep_link picks a link from the program arguments, and the component itself. The component
 * takes its schemes at initialize and answers get_current from the arguments held by the
 * application handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_call.hpp"
#include "platform/components/deep_link/deep_link_component.hpp"
#include "platform/components/deep_link/deep_link_schemes.hpp"

namespace velmor {
namespace {

using testing::call_component;

// The component reads the link from the arguments stored in the application handle.
ApplicationHandle app_with_arguments(std::vector<std::string> arguments) {
  ApplicationSetup setup;
  setup.arguments = std::move(arguments);
  return ApplicationHandle::create(std::move(setup));
}

// Schemes are lowercased as they are read.
TEST(DeepLinkSchemes, ReadsTheDesktopSchemes) {
  const JsonValue section =
      JsonValue::parse(R"({"desktop": {"schemes": ["velmor", "Velmor-Dev"]}})");
  auto schemes = deep_link_schemes(&section);
  ASSERT_TRUE(schemes) << schemes.error().message();
  EXPECT_EQ(*schemes, (std::vector<std::string>{"velmor", "velmor-dev"}));
}

// A null value, an empty object, a missing desktop member or a null pointer all give an empty
// list, not an error. Other members such as "mobile" are ignored.
TEST(DeepLinkSchemes, AbsentPartsGiveNoSchemes) {
  for (const char* text : {"null", "{}", R"({"desktop": {}})", R"({"mobile": []})"}) {
    const JsonValue section = JsonValue::parse(text);
    auto schemes = deep_link_schemes(&section);
    ASSERT_TRUE(schemes) << text;
    EXPECT_TRUE(schemes->empty()) << text;
  }
  auto none = deep_link_schemes(nullptr);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// An entry must be a non-empty scheme that starts with a letter and has no trailing colon. Each
// message is prefixed with the section's path.
TEST(DeepLinkSchemes, MalformedSectionsAreRefusedClearly) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(["velmor"])", "plugins.deep-link: the section must be an object"},
      {R"("velmor")", "plugins.deep-link: the section must be an object"},
      {R"({"desktop": ["velmor"]})", "plugins.deep-link: desktop must be an object"},
      {R"({"desktop": {"schemes": "velmor"}})",
       "plugins.deep-link: desktop.schemes must be an array of scheme strings"},
      {R"({"desktop": {"schemes": ["velmor", 1]}})",
       "plugins.deep-link: desktop.schemes must be an array of scheme strings"},
      {R"({"desktop": {"schemes": ["velmor:"]}})",
       R"(plugins.deep-link: desktop.schemes entry "velmor:" is not a URL scheme)"},
      {R"({"desktop": {"schemes": [""]}})",
       R"(plugins.deep-link: desktop.schemes entry "" is not a URL scheme)"},
      {R"({"desktop": {"schemes": ["1abc"]}})",
       R"(plugins.deep-link: desktop.schemes entry "1abc" is not a URL scheme)"},
  };
  for (const auto& [text, expected] : cases) {
    const JsonValue section = JsonValue::parse(text);
    auto schemes = deep_link_schemes(&section);
    ASSERT_FALSE(schemes) << text;
    EXPECT_EQ(schemes.error().message(), expected);
  }
}

// A bare scheme name without ':' is not a link. Scheme matching ignores case and the result is
// lowercased. The first matching argument wins whatever the order of the schemes, "velmorx" does
// not match as a prefix of "velmor", and the link is normalised so a space becomes %20.
TEST(FindDeepLink, TakesTheFirstArgumentWithAConfiguredScheme) {
  const std::vector<std::string> schemes{"velmor", "velmor-dev"};
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"--flag", "plain text", "/home/user/file.txt"}, std::nullopt},
      {{"https://velmor.ai/chat"}, std::nullopt},
      {{"velmor"}, std::nullopt},
      {{"velmor://chat/42?x=1#top"}, "velmor://chat/42?x=1#top"},
      {{"VELMOR:open"}, "velmor:open"},
      {{"https://a.example", "velmor-dev://x", "velmor://y"}, "velmor-dev://x"},
      {{"velmorx://nope", "velmor://chat/a b"}, "velmor://chat/a%20b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_deep_link(c.arguments, schemes), c.expected)
        << (c.arguments.empty() ? "(none)" : c.arguments.front());
  }
}

JsonValue deep_link_section() {
  return JsonValue::parse(R"({"desktop": {"schemes": ["velmor"]}})");
}

// Non-link arguments are skipped, and the reply wraps the link in a one-element array.
TEST(DeepLinkComponent, GetCurrentGivesTheStartAddress) {
  auto app = app_with_arguments({"--ignored", "velmor://chat/7"});
  auto component = make_deep_link_component();
  EXPECT_EQ(component->name(), "deep-link");
  const JsonValue section = deep_link_section();
  ASSERT_TRUE(component->initialize(app, &section));

  auto reply = call_component(*component, app, "get_current");
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(**reply, JsonValue::array({"velmor://chat/7"}));
}

// With no arguments, or only an https argument, the reply is JSON null rather than an empty array.
TEST(DeepLinkComponent, GetCurrentIsNullWithoutAnAddress) {
  const JsonValue section = deep_link_section();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"https://velmor.ai/"}}) {
    auto app = app_with_arguments(arguments);
    auto component = make_deep_link_component();
    ASSERT_TRUE(component->initialize(app, &section));
    auto reply = call_component(*component, app, "get_current");
    ASSERT_TRUE(reply && *reply);
    EXPECT_TRUE((*reply)->is_null());
  }
}

TEST(DeepLinkComponent, WithoutSectionNoAddressIsRecognised) {
  auto app = app_with_arguments({"velmor://chat/7"});
  auto component = make_deep_link_component();
  ASSERT_TRUE(component->initialize(app, nullptr));
  auto reply = call_component(*component, app, "get_current");
  ASSERT_TRUE(reply && *reply);
  EXPECT_TRUE((*reply)->is_null());
}

// initialize returns the error from reading the schemes unchanged.
TEST(DeepLinkComponent, MalformedSectionFailsInitialisation) {
  auto app = ApplicationHandle::create({});
  auto component = make_deep_link_component();
  const JsonValue section = JsonValue::parse(R"({"desktop": {"schemes": [true]}})");
  Status status = component->initialize(app, &section);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(),
            "plugins.deep-link: desktop.schemes must be an array of scheme strings");
}

// handle declines every other command name, including the hyphenated "get-current", so
// call_component returns nothing.
TEST(DeepLinkComponent, OtherCommandsAreNotItsOwn) {
  auto app = ApplicationHandle::create({});
  auto component = make_deep_link_component();
  ASSERT_TRUE(component->initialize(app, nullptr));
  for (const char* command : {"is_registered", "register", "unregister", "get-current"}) {
    EXPECT_FALSE(call_component(*component, app, command)) << command;
  }
}

}  // namespace
}  // namespace velmor
