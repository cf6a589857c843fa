/*
 * Tests the updater plugin component. Its initialize reads the updater section of the plugin
 * config and records builder state for the application handle, and updater_builder later reads
 * that state back for the same handle. The first test uses the config built from an empty asset
 * table, checks the endpoint, key, install mode and platform, and then shows that the key works as
 * a minisign key. The second test shows an http endpoint being refused in initialize, which leaves
 * no builder behind.
 */
#include "platform/updater/updater_component.hpp"

#include <gtest/gtest.h>

#include "config/app_context.hpp"
#include "platform/updater/updater.hpp"
#include "tests/support/test_support.hpp"
#include "tests/updater/updater_test_support.hpp"

namespace velmor {
namespace {

// Only the context and the launch arguments are filled in; the other two setup fields are null.
ApplicationHandle app_with_context(std::shared_ptr<const AppContext> context) {
  return ApplicationHandle::create(
      ApplicationSetup{std::move(context), nullptr, {"velmor://open"}, nullptr});
}

TEST(UpdaterComponent, ReadsTheShippedSectionAndRegistersItsState) {
  auto built = build_app_context(AssetTable{});
  ASSERT_TRUE(built.ok()) << built.error().message();
  auto context = std::make_shared<const AppContext>(std::move(*built));
  const ApplicationHandle app = app_with_context(context);
  const auto component = make_updater_component();
  EXPECT_EQ(component->name(), "updater");
  // initialize must succeed first; updater_builder only finds state that a successful initialize
  // left behind.
  ASSERT_TRUE(component->initialize(app, plugin_section(context->config.plugins, "updater")).ok());

  auto builder = updater_builder(app);
  ASSERT_TRUE(builder.ok()) << builder.error().message();
  EXPECT_EQ(builder->state.app_name, "velmor");
  EXPECT_EQ(to_string(builder->state.current_version), "1.2.0");
  EXPECT_EQ(builder->state.arguments, std::vector<std::string>{"velmor://open"});
  EXPECT_EQ(builder->installer_kind, "nsis");
  auto client = updater_build(std::move(*builder));
  ASSERT_TRUE(client.ok());
  ASSERT_EQ(client->endpoints.size(), 1u);
  // Prefix and suffix checks pin the scheme and path without tying the test to one host.
  EXPECT_TRUE(client->endpoints[0].starts_with("https://"));
  EXPECT_TRUE(client->endpoints[0].ends_with("/desktop/latest.json"));
  EXPECT_EQ(client->pubkey.size(), 152u);
  EXPECT_TRUE(client->config.require_signed_version);
  EXPECT_EQ(client->config.install_mode, InstallMode::passive);
  EXPECT_EQ(client->target, "windows");
  EXPECT_EQ(client->arch, "x86_64");

  // The shipped key reads as a minisign key: a package of another key is
  // refused for its key id.
  testing::TempDir folder;
  const test::MinisignKey other = test::make_minisign_key(folder.path(), "other");
  const std::string package = "MZ";
  // The package is signed by a freshly made key and checked against the configured key. The key id
  // differs, so verification fails on that before the content matters.
  const Status status = verify_minisign(
      test::as_bytes(package),
      {client->pubkey, test::minisign_signature(other, folder.path(), package, "version:1.3.0"),
       "1.3.0", true});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "The signature was created with a different key than the one provided");
}

TEST(UpdaterComponent, RefusesAnInsecureEndpointAtStartUp) {
  // A null context is enough here, because the section is handed straight to initialize.
  const ApplicationHandle app = app_with_context(nullptr);
  const JsonValue section = {{"endpoints", {"http://velmor.test/desktop/latest.json"}},
                             {"pubkey", "a2V5"}};
  const Status status = make_updater_component()->initialize(app, &section);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(
      status.error().message(),
      "plugins.updater: The configured updater endpoint must use a secure protocol like `https`.");
  // A refused configuration records no state, so building fails too.
  EXPECT_FALSE(updater_builder(app).ok());
}

}  // namespace
}  // namespace velmor
