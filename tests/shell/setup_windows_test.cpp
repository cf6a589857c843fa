// setup_windows against a headless window layer: which windows are built,
// which handlers they get, and the navigation section's errors.

#include "src/lib/setup_windows.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "config/app_context.hpp"
#include "src/lib/updater_enabled.hpp"
#include "tests/shell/fake_window_layer.hpp"

namespace velmor {
namespace {

using testing::fake_windows;

// One row of the table: the window labels to configure, the optional navigation section, the
// expected error, and the windows expected to be built.
struct SetupCase {
  const char* name;
  std::vector<std::string> labels;
  std::optional<JsonValue> navigation;  // the "velmor-navigation" section
  std::string error;                    // empty: success
  // The labels of the windows built, in order, including those built before an error stopped the
  // rest.
  std::vector<std::string> built;
};

// Builds a context from an empty asset table, replaces its window list with one non-creating
// record per label, and sets the navigation section only when the case has one; the application
// shares the context read-only.
ApplicationHandle app_with(const SetupCase& c) {
  auto context = build_app_context(AssetTable{});
  EXPECT_TRUE(context) << context.error().message();
  context->config.window_list.clear();
  for (const auto& label : c.labels) {
    WindowRecord record;
    record.label = label;
    record.create = false;
    context->config.window_list.push_back(record);
  }
  // Erasing first means a case without a section never inherits one from the built context.
  context->config.plugins.erase("velmor-navigation");
  if (c.navigation) context->config.plugins["velmor-navigation"] = *c.navigation;
  auto shared = std::make_shared<const AppContext>(std::move(*context));
  return ApplicationHandle::create(ApplicationSetup{shared, nullptr, {}, {}});
}

// The smallest section that passes: one guarded domain and one allowed host, which the loop below
// checks field by field.
const JsonValue kValid = {{"guardedDomain", "velmor.ai"}, {"allow", {"chat.velmor.ai"}}};

class SetupWindows : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SetupWindows, BuildsWindowsOrStopsAtTheFirstError) {
  const SetupCase& c = GetParam();
  fake_windows().clear();
  ApplicationHandle app = app_with(c);
  Status status = setup_windows(SetupHook{false}, app);
  if (c.error.empty()) {
    EXPECT_TRUE(status) << status.error().message();
  } else {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), c.error);
  }
  std::vector<std::string> built;
  for (const auto& window : fake_windows()) {
    built.push_back(window.label);
    // Every built window gets a new-window handler, but a navigation handler only when the section
    // is present.
    EXPECT_TRUE(window.on_new_window);
    EXPECT_EQ(static_cast<bool>(window.on_navigation), c.navigation.has_value());
    if (window.on_navigation) {
      // The shell stops the hosts of the guard built from the section.
      EXPECT_EQ(window.guarded_hosts.domain, "velmor.ai");
      ASSERT_EQ(window.guarded_hosts.allowed.size(), 1u);
      // The plain "chat.velmor.ai" entry yields exactly one rule, and its subdomains_only flag is
      // false.
      EXPECT_FALSE(window.guarded_hosts.allowed[0].subdomains_only);
      EXPECT_EQ(window.guarded_hosts.allowed[0].host, "chat.velmor.ai");
    }
  }
  // Order matters here: in RecordCannotBeRead, "main" is built, "unreadable" fails, and "quick" is
  // never reached, so built is {"main"}.
  EXPECT_EQ(built, c.built);
}

// Each error found in the section starts with its place in the configuration.
const std::string kPrefix = "plugins.velmor-navigation: ";

// A string, an array or an object with a numeric domain all fail on guardedDomain first, so the
// domain is checked before allow. The section errors build no window at all, while "broken" and
// "unreadable" stop after "main". Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupWindows,
    ::testing::Values(
        SetupCase{"NoSection", {"main", "quick"}, std::nullopt, "", {"main", "quick"}},
        SetupCase{"ValidSection", {"main", "quick"}, kValid, "", {"main", "quick"}},
        SetupCase{"SectionIsString",
                  {"main"},
                  JsonValue("velmor.ai"),
                  kPrefix + "guardedDomain must be a string",
                  {}},
        SetupCase{"SectionIsArray",
                  {"main"},
                  JsonValue::array({"velmor.ai"}),
                  kPrefix + "guardedDomain must be a string",
                  {}},
        SetupCase{"DomainNumberAllowMissing",
                  {"main"},
                  JsonValue{{"guardedDomain", 5}},
                  kPrefix + "guardedDomain must be a string",
                  {}},
        SetupCase{"AllowMissing",
                  {"main"},
                  JsonValue{{"guardedDomain", "velmor.ai"}},
                  kPrefix + "allow must be an array of host strings",
                  {}},
        SetupCase{"AllowHoldsNumber",
                  {"main"},
                  JsonValue{{"guardedDomain", "velmor.ai"}, {"allow", {"chat.velmor.ai", 7}}},
                  kPrefix + "allow must be an array of host strings",
                  {}},
        SetupCase{"AllowEmpty",
                  {"main"},
                  JsonValue{{"guardedDomain", "velmor.ai"}, {"allow", JsonValue::array()}},
                  kPrefix + "allow must list at least the app's own origin host",
                  {}},
        SetupCase{"SecondWindowCannotBeBuilt",
                  {"main", "broken"},
                  std::nullopt,
                  "the window \"broken\" cannot be built",
                  {"main"}},
        SetupCase{"RecordCannotBeRead",
                  {"main", "unreadable", "quick"},
                  std::nullopt,
                  "the record of \"unreadable\" cannot be read",
                  {"main"}}),
    [](const ::testing::TestParamInfo<SetupCase>& param) { return std::string(param.param.name); });

// Only an object section enables the updater, an empty one included; a missing, null, array,
// string or boolean section does not.
TEST(UpdaterEnabled, OnlyAnObjectSectionEnablesTheUpdater) {
  auto with = [](std::optional<JsonValue> section) {
    PluginSections plugins;
    if (section) plugins["updater"] = *section;
    return updater_enabled(plugins);
  };
  EXPECT_TRUE(with(JsonValue::object()));
  EXPECT_TRUE(with(JsonValue{{"endpoints", JsonValue::array()}}));
  EXPECT_FALSE(with(std::nullopt));
  EXPECT_FALSE(with(JsonValue(nullptr)));
  EXPECT_FALSE(with(JsonValue::array()));
  EXPECT_FALSE(with(JsonValue("updater")));
  EXPECT_FALSE(with(JsonValue(true)));
}

}  // namespace
}  // namespace velmor
