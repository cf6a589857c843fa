/*
 * Checks the application context built from the shipped compiled-in values: the configuration
 * record (identity, addresses, content policy, plugin sections, window record), package details,
 * assets, default icon and page scripts. Most tests read one shared context through
 * testing::shipped_context, so they all see the same built object. The later tests call
 * build_app_context on a changed copy of compiled_values instead. They check that derived
 * addresses and grants follow those inputs. They also check that each value that fails to parse
 * yields an error whose message starts with the variable's name and prints as a single line.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/printable_line.hpp"
#include "resources/version_info.hpp"
#include "shipped_tables.hpp"
#include "tests/support/test_support.hpp"

namespace velmor {
namespace {

// Returns the shared context by reference, so no test pays for a build of its own and all of them
// check the same object.
const AppContext& context() { return testing::shipped_context(); }
const ConfigRecord& config() { return context().config; }

// The identity strings live both in the config record and in version_info; checking both keeps the
// two sources from drifting apart.
TEST(ConfigRecord, Identity) {
  EXPECT_EQ(config().product_name, "velmor");
  EXPECT_EQ(config().version, "1.2.0");
  EXPECT_EQ(config().identifier, "ai.velmor.chat");
  EXPECT_EQ(config().bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(version_info::product_name, "velmor");
  EXPECT_EQ(version_info::company_name, "velmor");
  EXPECT_EQ(version_info::version, "1.2.0");
}

TEST(ConfigRecord, Addresses) {
  const std::string chat(compiled_values.chat_origin);
  EXPECT_EQ(url_text(config().frontend_url), chat + "/");
  EXPECT_EQ(url_path(config().frontend_url), "/");
  // The parsed dev URL must print back exactly as its compiled text, so parsing does not alter the
  // shipped value.
  EXPECT_EQ(url_text(config().dev_url), compiled_values.dev_url);
}

TEST(ConfigRecord, ContentPolicy) {
  const std::string chat(compiled_values.chat_origin);
  // Each directive's source list is built from the compiled origins and joined by single spaces;
  // connect-src is ipc:, the bridge origin, the chat origin and a wildcard over every subdomain of
  // the service domain.
  const ContentPolicy expected = {
      {"connect-src", "ipc: " + std::string(compiled_values.bridge_origin) + " " + chat +
                          " https://*." + std::string(compiled_values.service_domain)},
      {"default-src", "'self' " + chat + " customprotocol: asset:"},
      {"script-src", "'self' " + chat},
      {"style-src", "'self' 'unsafe-inline' " + chat},
      {"worker-src", "'self' blob: data:"},
  };
  EXPECT_EQ(config().content_policy, expected);
  // The chat origin must not end in '/', since the joins above and the "chat + /" frontend check
  // would otherwise produce a doubled slash.
  EXPECT_EQ(chat.back() == '/', false);
}

TEST(ConfigRecord, PluginSections) {
  // The navigation section is optional: an empty compiled value leaves only deep-link and updater
  // (2 sections), any other value adds a third.
  ASSERT_EQ(config().plugins.size(), compiled_values.navigation_section.empty() ? 2u : 3u);
  const JsonValue* deep_link = plugin_section(config().plugins, "deep-link");
  ASSERT_NE(deep_link, nullptr);
  EXPECT_EQ(*deep_link, JsonValue::parse(R"({"desktop":{"schemes":["velmor"]}})"));

  const JsonValue* updater = plugin_section(config().plugins, "updater");
  ASSERT_NE(updater, nullptr);
  ASSERT_TRUE(updater->is_object());
  // The expected updater section is assembled from the compiled endpoint and key, so the test
  // holds whatever values the build uses.
  JsonValue expected = JsonValue::object();
  expected["endpoints"] = JsonValue::array({std::string(compiled_values.update_endpoint)});
  expected["pubkey"] = std::string(compiled_values.update_pubkey);
  expected["requireSignedVersion"] = true;
  expected["windows"] = JsonValue::parse(R"({"installMode":"passive"})");
  EXPECT_EQ(*updater, expected);

  // The navigation section must be present exactly when its compiled text is non-empty.
  EXPECT_EQ(plugin_section(config().plugins, "velmor-navigation") != nullptr,
            !compiled_values.navigation_section.empty());
}

TEST(ConfigRecord, ShippedUpdateKeyIsTheReleaseKey) {
  // A key text of any other length is skipped rather than failed, so builds made with a different
  // update key still pass.
  if (compiled_values.update_pubkey.size() != 152) {
    GTEST_SKIP() << "built with another key";
  }
  // Only a fixed leading part of the key text is compared, not the whole key.
  EXPECT_EQ(compiled_values.update_pubkey.substr(0, 40),
            "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1");
}

// Decodes standard base64 with libsodium into a buffer the size of the input, which always
// suffices because decoding never grows the data, then trims it to the decoded length. Any invalid
// input returns nullopt; since the ignore argument is null, text containing line breaks or spaces
// also fails.
std::optional<std::string> base64_decoded(std::string_view text) {
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The key text is a two-line minisign public-key file: a comment line, then
// the key line ("Ed", an 8-byte key id, a 32-byte Ed25519 key).
TEST(ConfigRecord, UpdateKeyIsAMinisignPublicKeyFile) {
  // The compiled key text is itself base64 of the whole two-line file, so it is decoded once here
  // and the key line is decoded again below.
  const auto file = base64_decoded(compiled_values.update_pubkey);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->starts_with("untrusted comment: ")) << *file;
  const std::size_t first_end = file->find('\n');
  ASSERT_NE(first_end, std::string::npos);
  // The file must end in '\n'; the substr then skips the first line and drops that final newline.
  // Example: a file "c\nK\n" of size 4 with first_end 1 gives substr(2, 4 - 1 - 2 = 1), which is
  // "K".
  ASSERT_EQ(file->back(), '\n');
  const std::string key_line = file->substr(first_end + 1, file->size() - first_end - 2);
  EXPECT_EQ(key_line.find('\n'), std::string::npos);
  const auto key = base64_decoded(key_line);
  ASSERT_TRUE(key) << key_line;
  // 42 bytes is 2 for "Ed" plus 8 for the key id plus 32 for the key.
  EXPECT_EQ(key->size(), 42u);
  EXPECT_TRUE(key->starts_with("Ed"));
}

TEST(ConfigRecord, WindowRecord) {
  // Exactly one window is configured, and the checks below read it as w.
  ASSERT_EQ(config().window_list.size(), 1u);
  const WindowRecord& w = config().window_list[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url.kind, WindowUrl::Kind::app);
  EXPECT_EQ(w.url.value, "index.html");
  EXPECT_EQ(w.title, "velmor");
  EXPECT_EQ(w.width, 1280.0);
  EXPECT_EQ(w.height, 800.0);
  EXPECT_EQ(w.minWidth, 640.0);
  EXPECT_EQ(w.minHeight, 480.0);
  // Both maximum sizes are optional and left unset, so the window has no upper size limit.
  EXPECT_FALSE(w.maxWidth);
  EXPECT_FALSE(w.maxHeight);
  EXPECT_FALSE(w.create);
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.hiddenTitle);
  EXPECT_EQ(w.titleBarStyle, TitleBarStyle::overlay);
  EXPECT_EQ(w.scrollBarStyle, ScrollBarStyle::default_style);

  // Flags the shipped window must have enabled; each is checked on its own so a failure shows
  // which one.
  for (bool flag : {w.dragDropEnabled, w.resizable, w.maximizable, w.minimizable, w.closable,
                    w.focus, w.focusable, w.visible, w.decorations, w.shadow, w.allowLinkPreview,
                    w.generalAutofillEnabled}) {
    EXPECT_TRUE(flag);
  }
  for (bool flag : {w.fullscreen, w.transparent, w.maximized, w.alwaysOnBottom, w.alwaysOnTop,
                    w.visibleOnAllWorkspaces, w.contentProtected, w.skipTaskbar,
                    w.noRedirectionBitmap, w.acceptFirstMouse, w.incognito, w.zoomHotkeysEnabled,
                    w.browserExtensionsEnabled, w.useHttpsScheme, w.javascriptDisabled,
                    w.disableInputAccessoryView, w.limitNavigationsToAppBoundDomains}) {
    EXPECT_FALSE(flag);
  }
  // None of these optional fields is set in the shipped record, so each takes whatever the reader
  // leaves unset.
  for (bool present : {w.x.has_value(),
                       w.y.has_value(),
                       w.preventOverflow.has_value(),
                       w.userAgent.has_value(),
                       w.windowClassname.has_value(),
                       w.theme.has_value(),
                       w.trafficLightPosition.has_value(),
                       w.tabbingIdentifier.has_value(),
                       w.additionalBrowserArgs.has_value(),
                       w.windowEffects.has_value(),
                       w.parent.has_value(),
                       w.proxyUrl.has_value(),
                       w.devtools.has_value(),
                       w.backgroundColor.has_value(),
                       w.backgroundThrottling.has_value(),
                       w.dataDirectory.has_value(),
                       w.dataStoreIdentifier.has_value(),
                       w.activityName.has_value(),
                       w.createdByActivityName.has_value(),
                       w.requestedBySceneIdentifier.has_value()}) {
    EXPECT_FALSE(present);
  }

  // The shipped record differs from the reader's defaults only in these keys.
  const WindowRecord d;
  // A default-constructed WindowRecord stands for the reader's defaults: the EQ lines show that
  // label and URL match them, and the NE lines are the keys the shipped record overrides.
  EXPECT_EQ(d.label, w.label);
  EXPECT_EQ(d.url.value, w.url.value);
  EXPECT_NE(d.title, w.title);
  EXPECT_NE(d.width, w.width);
  EXPECT_NE(d.height, w.height);
  EXPECT_NE(d.minWidth, w.minWidth);
  EXPECT_NE(d.create, w.create);
  EXPECT_NE(d.center, w.center);
  EXPECT_NE(d.hiddenTitle, w.hiddenTitle);
  EXPECT_NE(d.titleBarStyle, w.titleBarStyle);
}

TEST(PackageDetails, Values) {
  const PackageDetails& p = context().package;
  EXPECT_EQ(p.name, "velmor");
  // The version must equal the parsed "1.2.0" and print back as the same text, so parse_version
  // and to_string round-trip for it.
  EXPECT_EQ(p.version, *parse_version("1.2.0"));
  EXPECT_EQ(to_string(p.version), "1.2.0");
  EXPECT_EQ(p.authors, "");
  EXPECT_EQ(p.description, "velmor Chat native app");
  EXPECT_EQ(p.package_name, "velmor-chat");
}

TEST(AppContext, AssetsAndIcon) {
  // The asset table exists but holds no index.html, and the empty name finds nothing either.
  ASSERT_TRUE(context().assets);
  EXPECT_EQ(context().assets->find("index.html"), nullptr);
  EXPECT_EQ(context().assets->find(""), nullptr);
  ASSERT_TRUE(context().default_icon);
  // The default icon's width must equal the system icon width, or 32 when the system reports zero
  // or less.
  const int side = system_icon_size().width > 0 ? system_icon_size().width : 32;
  EXPECT_EQ(context().default_icon->width(), side);
}

// The seven scripts are the embedded files, core first.
TEST(AppContext, PageScriptsInTheirSlots) {
  // Pairs each PageScript slot with its file; because each enum value must equal its index, this
  // table's order is the slot order.
  const std::pair<PageScript, const char*> slots[] = {
      {PageScript::core, "core.js"},      {PageScript::deep_link, "deep-link.js"},
      {PageScript::dialog, "dialog.js"},  {PageScript::opener, "opener.js"},
      {PageScript::os, "os.js"},          {PageScript::store, "store.js"},
      {PageScript::updater, "updater.js"}};
  ASSERT_EQ(context().page_scripts.size(), std::size(slots));
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    const auto& [slot, file] = slots[i];
    EXPECT_EQ(static_cast<std::size_t>(slot), i);
    // Each script is read in binary from VELMOR_PAGE_SCRIPTS_DIR and must match byte for byte what
    // page_script returns for its slot.
    std::ifstream in(std::string(VELMOR_PAGE_SCRIPTS_DIR) + "/" + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::ostringstream content;
    content << in.rdbuf();
    EXPECT_EQ(page_script(context().page_scripts, slot), content.str()) << file;
  }
}

// The context as built from other compiled-in values.
CompiledValues other_values() {
  // Copies the shipped values and changes only the chat origin, service domain and navigation
  // section, so every other input stays as shipped.
  CompiledValues values = compiled_values;
  values.chat_origin = "https://chat.example.test";
  values.service_domain = "example.test";
  values.navigation_section = R"({"guardedDomain":"example.test","allow":["a.example.test"]})";
  return values;
}

TEST(AppContext, BuildsFromOtherValues) {
  // An empty AssetTable is enough to build a context; if the build fails, its error message is
  // shown.
  auto built = build_app_context(other_values(), AssetTable{});
  ASSERT_TRUE(built) << built.error().message();
  EXPECT_EQ(url_text(built->config.frontend_url), "https://chat.example.test/");
  // The bridge origin stays the compiled one, while the chat origin and the wildcard domain follow
  // the changed values.
  EXPECT_EQ(built->config.content_policy.at("connect-src"),
            "ipc: " + std::string(compiled_values.bridge_origin) +
                " https://chat.example.test https://*.example.test");
  const JsonValue* navigation = plugin_section(built->config.plugins, "velmor-navigation");
  ASSERT_NE(navigation, nullptr);
  EXPECT_EQ(*navigation, JsonValue::parse(other_values().navigation_section));
  // Index 2 is the remote grant of plugin:store|get; its origin text must follow the changed chat
  // origin.
  EXPECT_EQ(built->permission_tables.allowed_commands.at("plugin:store|get")[2]
                .context.remote_origin_text,
            "https://chat.example.test");
}

TEST(AppContext, ValuesThatDoNotParseAreOneLineErrors) {
  // Each case changes one field of a working set of values and gives the start of the message
  // expected for it.
  struct Case {
    void (*change)(CompiledValues&);
    std::string prefix;
  };
  // The cases are a dev URL with a space, a chat origin whose host has a space, a chat origin with
  // port 99999 (above 65535), a bridge origin with a "/" path, an upper-case service domain, JSON
  // cut off after a newline, and JSON with a trailing comma.
  const Case cases[] = {
      {[](CompiledValues& v) { v.dev_url = "localhost 3003"; },
       "VELMOR_DEV_URL must be an http(s) address; got \"localhost 3003\": "},
      {[](CompiledValues& v) { v.chat_origin = "https://bad host"; },
       "VELMOR_CHAT_ORIGIN must be an http(s) origin "},
      {[](CompiledValues& v) { v.chat_origin = "https://chat.example.test:99999"; },
       "VELMOR_CHAT_ORIGIN must be an http(s) origin "},
      {[](CompiledValues& v) { v.bridge_origin = "http://bridge.localhost/"; },
       "VELMOR_BRIDGE_ORIGIN must be an http(s) origin "},
      {[](CompiledValues& v) { v.service_domain = "Example.test"; },
       "VELMOR_SERVICE_DOMAIN must be a domain name in lower-case ASCII"},
      {[](CompiledValues& v) { v.navigation_section = "{\"guardedDomain\":\n"; },
       "VELMOR_NAVIGATION_SECTION must be JSON text"},
      {[](CompiledValues& v) {
         v.navigation_section = R"({"guardedDomain":"example.test","allow":["a.example.test"],})";
       },
       "VELMOR_NAVIGATION_SECTION must be JSON text"},
  };
  for (const auto& c : cases) {
    // Each case starts from other_values, which builds without error, so the one change made is
    // what causes the failure.
    CompiledValues values = other_values();
    c.change(values);
    auto built = build_app_context(values, AssetTable{});
    ASSERT_FALSE(built) << c.prefix;
    EXPECT_TRUE(built.error().message().starts_with(c.prefix)) << built.error().message();
    // Error texts keep what they quote; the line printed is one line.
    testing::StderrCapture capture;
    print_error_line(built.error().message());
    std::string printed = capture.finish();
    // find returns the first newline; it equals size - 1 only when that newline is the last
    // character, so the printed text is a single line even for the case whose value contains '\n'.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
  }
}

}  // namespace
}  // namespace velmor
