#include "platform/updater/release_description.hpp"

#include <gtest/gtest.h>

#include "platform/updater/platform_key.hpp"
#include "platform/updater/updater_config.hpp"

namespace velmor {
namespace {

JsonValue release_with(JsonValue members) {
  JsonValue json = {
      {"version", "1.3.0"}, {"url", "https://example.test/p.zip"}, {"signature", "c2ln"}};
  for (const auto& [key, value] : members.items()) {
    if (value.is_null()) {
      json.erase(key);
    } else {
      json[key] = value;
    }
  }
  return json;
}

TEST(ReleaseDescription, VersionForms) {
  const struct {
    JsonValue json;
    std::string canonical;
  } cases[] = {
      {release_with({{"version", "v1.3.0"}}), "1.3.0"},
      {release_with({{"version", "vvv2.0.0-rc.1+b7"}}), "2.0.0-rc.1+b7"},
      {release_with({{"version", nullptr}, {"name", "1.2.1-beta.1"}}), "1.2.1-beta.1"},
  };
  for (const auto& c : cases) {
    auto release = read_release_description(c.json);
    ASSERT_TRUE(release.ok()) << c.json.dump() << ": " << release.error().message();
    EXPECT_EQ(to_string(release->version), c.canonical);
  }
  EXPECT_FALSE(read_release_description(release_with({{"version", "1.3"}})).ok());
  EXPECT_FALSE(read_release_description(release_with({{"version", nullptr}})).ok());
  EXPECT_FALSE(read_release_description(release_with({{"version", 13}})).ok());
  EXPECT_FALSE(read_release_description(JsonValue::array()).ok());
}

TEST(ReleaseDescription, PubDate) {
  for (const char* good : {"2026-12-13T10:00:00Z", "2026-12-13T10:00:00.123+01:00",
                           "2024-02-29t23:59:60-23:59", "2026-12-13 10:00:00z"}) {
    EXPECT_TRUE(read_release_description(release_with({{"pub_date", good}})).ok()) << good;
  }
  for (const char* bad :
       {"2026-12-13", "2026-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2026-12-13T10:00:00",
        "2026-12-13T24:00:00Z", "2026-12-13T10:00:00+1:00", "2026-12-13T10:00:00.Z"}) {
    auto release = read_release_description(release_with({{"pub_date", bad}}));
    ASSERT_FALSE(release.ok()) << bad;
    EXPECT_TRUE(release.error().message().starts_with("invalid value for `pub_date`: "))
        << release.error().message();
  }
}

TEST(ReleaseDescription, TopLevelUrlAndSignature) {
  auto no_url = read_release_description(release_with({{"url", nullptr}}));
  ASSERT_FALSE(no_url.ok());
  EXPECT_EQ(no_url.error().message(), "the `url` field was not set on the updater response");
  auto no_signature = read_release_description(release_with({{"signature", nullptr}}));
  ASSERT_FALSE(no_signature.ok());
  EXPECT_EQ(no_signature.error().message(),
            "the `signature` field was not set on the updater response");
  EXPECT_FALSE(read_release_description(release_with({{"url", "not a url"}})).ok());

  auto release = read_release_description(release_with({}));
  ASSERT_TRUE(release.ok());
  auto chosen = choose_platform(*release, platform_candidate_keys("windows", "x86_64", "nsis"));
  ASSERT_TRUE(chosen.ok());
  EXPECT_EQ(chosen->url, "https://example.test/p.zip");
  EXPECT_EQ(chosen->signature, "c2ln");
}

TEST(ReleaseDescription, PlatformEntryNeedsUrlAndSignature) {
  const JsonValue entry_without_url = {{"signature", "s"}};
  EXPECT_FALSE(read_release_description(
                   release_with({{"platforms", {{"windows-x86_64", entry_without_url}}}}))
                   .ok());
  const JsonValue entry_without_signature = {{"url", "https://example.test/a"}};
  EXPECT_FALSE(read_release_description(
                   release_with({{"platforms", {{"windows-x86_64", entry_without_signature}}}}))
                   .ok());
}

TEST(ReleaseDescription, PlatformEntryUrlMustBeAbsolute) {
  for (const char* url : {"/desktop/velmor.zip", "velmor.zip", ""}) {
    const JsonValue entry = {{"url", url}, {"signature", "s"}};
    EXPECT_FALSE(
        read_release_description(release_with({{"platforms", {{"windows-x86_64", entry}}}})).ok())
        << url;
  }
}

TEST(ReleaseDescription, InvalidUrlIsQuotedWithoutItsSecrets) {
  auto read = read_release_description(
      release_with({{"url", "https://user:PASSWORD@example.test:99999/p.zip?sig=s"}}));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message(),
            R"(invalid URL: "https://example.test:99999/p.zip" (port-out-of-range))");
}

// Unknown members are ignored, and with "platforms" the top-level url and
// signature are not read at all.
TEST(ReleaseDescription, IgnoresOtherMembersAndTheTopLevelEntryBesidePlatforms) {
  const JsonValue entry = {
      {"url", "https://example.test/a.zip"}, {"signature", "s"}, {"size", 12}, {"extra", {1, 2}}};
  auto release =
      read_release_description(release_with({{"url", "not a url"},
                                             {"signature", 7},
                                             {"channel", "stable"},
                                             {"mandatory", true},
                                             {"platforms", {{"windows-x86_64", entry}}}}));
  ASSERT_TRUE(release.ok()) << release.error().message();
  auto chosen = choose_platform(*release, platform_candidate_keys("windows", "x86_64", "nsis"));
  ASSERT_TRUE(chosen.ok());
  EXPECT_EQ(chosen->url, "https://example.test/a.zip");
  EXPECT_EQ(chosen->signature, "s");
}

TEST(ReleaseDescription, PlatformKeyTable) {
  const auto entry = [](const char* name) {
    return JsonValue{{"url", std::string("https://example.test/") + name}, {"signature", name}};
  };
  const struct {
    JsonValue platforms;
    std::string_view kind;
    std::optional<std::string> chosen;
  } cases[] = {
      {{{"windows-x86_64", entry("plain")}}, "nsis", "plain"},
      {{{"windows-x86_64-nsis", entry("nsis")}, {"windows-x86_64", entry("plain")}},
       "nsis",
       "nsis"},
      {{{"windows-x86_64-msi", entry("msi")}}, "nsis", std::nullopt},
      {{{"windows-x86_64-nsis", entry("nsis")}}, "unknown", std::nullopt},
      {{{"Windows-x86_64", entry("case")}}, "nsis", std::nullopt},
      {{{"windows-x86_64-msi", entry("msi")}, {"windows-x86_64", entry("plain")}}, "msi", "msi"},
  };
  for (const auto& c : cases) {
    auto release = read_release_description(
        release_with({{"url", nullptr}, {"signature", nullptr}, {"platforms", c.platforms}}));
    ASSERT_TRUE(release.ok()) << release.error().message();
    auto chosen =
        choose_platform(*release, platform_candidate_keys(kUpdateTarget, kUpdateArch, c.kind));
    if (c.chosen) {
      ASSERT_TRUE(chosen.ok()) << c.platforms.dump();
      EXPECT_EQ(chosen->signature, *c.chosen);
    } else {
      ASSERT_FALSE(chosen.ok()) << c.platforms.dump();
    }
  }
  auto release = read_release_description(
      release_with({{"platforms", {{"windows-x86_64-msi", entry("msi")}}}}));
  ASSERT_TRUE(release.ok());
  auto missing = choose_platform(*release, platform_candidate_keys("windows", "x86_64", "nsis"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(),
            "None of the fallback platforms `[windows-x86_64-nsis, windows-x86_64]` were found in "
            "the response "
            "`platforms` object");
}

TEST(InstallerKind, MarkerTable) {
  EXPECT_EQ(installer_kind(), "nsis");
  const struct {
    std::string marker;
    std::string_view kind;
  } cases[] = {
      {"VELMOR_BUNDLE_TYPE:nsis____", "nsis"},     {"VELMOR_BUNDLE_TYPE:msi_____", "msi"},
      {"VELMOR_BUNDLE_TYPE:appimage", "appimage"}, {"VELMOR_BUNDLE_TYPE:deb_____", "deb"},
      {"VELMOR_BUNDLE_TYPE:rpm_____", "rpm"},      {"VELMOR_BUNDLE_TYPE:________", "unknown"},
      {"VELMOR_BUNDLE_TYPE:exe_____", "unknown"},  {"VELMOR_BUNDLE_TYPE:nsis", "unknown"},
      {"OTHER_BUNDLE_TYPE_:nsis____", "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_kind_from_marker(c.marker), c.kind) << c.marker;
  EXPECT_EQ(platform_candidate_keys("windows", "x86_64", "unknown"),
            std::vector<std::string>{"windows-x86_64"});
}

TEST(UpdaterConfig, ReadsTheShippedSection) {
  const JsonValue section = {
      {"endpoints", {"https://velmor.test/desktop/latest.json?v={{current_version}}"}},
      {"pubkey", "a2V5"},
      {"requireSignedVersion", true},
      {"windows", {{"installMode", "passive"}}}};
  auto config = read_updater_config(&section);
  ASSERT_TRUE(config.ok()) << config.error().message();
  EXPECT_EQ(
      config->endpoints,
      std::vector<std::string>{"https://velmor.test/desktop/latest.json?v={{current_version}}"});
  EXPECT_EQ(config->pubkey, "a2V5");
  EXPECT_TRUE(config->require_signed_version);
  EXPECT_EQ(config->install_mode, InstallMode::passive);

  const JsonValue empty = JsonValue::object();
  EXPECT_TRUE(read_updater_config(&empty).ok());
}

TEST(UpdaterConfig, RefusesInsecureAndMalformedValues) {
  const struct {
    JsonValue section;
    std::string message;
  } cases[] = {
      {{{"endpoints", {"https://ok.test/a", "http://velmor.test/latest.json"}}},
       "plugins.updater: The configured updater endpoint must use a secure protocol like `https`."},
      {{{"endpoints", {"ftp://velmor.test/latest.json"}}},
       "plugins.updater: The configured updater endpoint must use a secure protocol like `https`."},
      {{{"endpoints", "https://velmor.test/"}},
       "plugins.updater: invalid type for `endpoints`: expected an array of strings"},
      {{{"windows", {{"installMode", "loud"}}}},
       "plugins.updater: invalid value for `installMode`: expected one of `basicUi`, `quiet`, "
       "`passive`"},
      {{{"requireSignedVersion", "yes"}},
       "plugins.updater: invalid type for `requireSignedVersion`: expected a boolean"},
  };
  for (const auto& c : cases) {
    auto config = read_updater_config(&c.section);
    ASSERT_FALSE(config.ok()) << c.section.dump();
    EXPECT_EQ(config.error().message(), c.message);
  }
}

}  // namespace
}  // namespace velmor
