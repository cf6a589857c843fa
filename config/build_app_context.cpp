/*
 * Assembles the start-up context from compiled-in build values. build_config_record checks the
 * addresses, origins and service domain in turn and fills the window list, the content policy and
 * the plugin sections. build_app_context adds the boxed assets, the window icon, the parsed
 * package version, the permission tables and the page scripts. Each step returns the first error
 * it meets, so a bad value stops the build before anything later is built; only a missing icon
 * lets it go on. The one-argument overload forwards to the two-argument one with the global
 * compiled_values.
 */
#include <string>

#include "config/app_context.hpp"
#include "config/compiled_permissions.hpp"
#include "config/compiled_value_readers.hpp"
#include "resources/version_info.hpp"

namespace velmor {

namespace {

WindowRecord main_window() {
  WindowRecord window;
  window.label = "main";
  window.url = WindowUrl{WindowUrl::Kind::app, "index.html"};
  window.title = "velmor";
  window.width = 1280;
  window.height = 800;
  window.minWidth = 640;
  window.minHeight = 480;
  window.create = false;
  window.center = true;
  window.hiddenTitle = true;
  window.titleBarStyle = TitleBarStyle::overlay;
  return window;
}

// Joins with single spaces, with none before the first piece: {"'self'", "blob:"} gives "'self'
// blob:".
std::string joined(std::initializer_list<std::string_view> sources) {
  std::string text;
  for (std::string_view source : sources) {
    if (!text.empty()) {
      text += ' ';
    }
    text += source;
  }
  return text;
}

ContentPolicy content_policy(const CompiledValues& values) {
  const std::string service_wildcard = "https://*." + std::string(values.service_domain);
  ContentPolicy policy;
  policy.emplace("connect-src",
                 joined({"ipc:", values.bridge_origin, values.chat_origin, service_wildcard}));
  policy.emplace("default-src",
                 joined({"'self'", values.chat_origin, "customprotocol:", "asset:"}));
  policy.emplace("script-src", joined({"'self'", values.chat_origin}));
  policy.emplace("style-src", joined({"'self'", "'unsafe-inline'", values.chat_origin}));
  policy.emplace("worker-src", joined({"'self'", "blob:", "data:"}));
  return policy;
}

Result<PluginSections> plugin_sections(const CompiledValues& values) {
  PluginSections plugins;

  // Built as a JSON object so that the deep-link section reads {"desktop": {"schemes":
  // ["velmor"]}}.
  JsonValue desktop = JsonValue::object();
  desktop["schemes"] = JsonValue::array({"velmor"});
  JsonValue deep_link = JsonValue::object();
  deep_link["desktop"] = std::move(desktop);
  plugins.emplace("deep-link", std::move(deep_link));

  JsonValue updater = JsonValue::object();
  updater["endpoints"] = JsonValue::array({std::string(values.update_endpoint)});
  updater["pubkey"] = std::string(values.update_pubkey);
  updater["requireSignedVersion"] = true;
  updater["windows"] = JsonValue{{"installMode", "passive"}};
  plugins.emplace("updater", std::move(updater));

  // An empty navigation value means no section at all; any other value must parse as JSON, and a
  // failure is named by its build variable.
  if (!values.navigation_section.empty()) {
    auto navigation = read_json_text("VELMOR_NAVIGATION_SECTION", values.navigation_section);
    if (!navigation) return navigation.error();
    plugins.emplace("velmor-navigation", std::move(*navigation));
  }
  return plugins;
}

}  // namespace

Result<ConfigRecord> build_config_record(const CompiledValues& values) {
  // Checks run in this order and the first failure is returned, so only one refused value is
  // reported at a time.
  auto dev_url = read_http_address("VELMOR_DEV_URL", values.dev_url);
  if (!dev_url) return dev_url.error();
  auto frontend_url = read_origin("VELMOR_CHAT_ORIGIN", values.chat_origin);
  if (!frontend_url) return frontend_url.error();
  // The bridge origin and service domain are only validated here; they are not stored in the
  // record but reach it through content_policy.
  if (auto bridge = read_origin("VELMOR_BRIDGE_ORIGIN", values.bridge_origin); !bridge) {
    return bridge.error();
  }
  if (Status domain = check_domain("VELMOR_SERVICE_DOMAIN", values.service_domain); !domain) {
    return domain.error();
  }
  auto plugins = plugin_sections(values);
  if (!plugins) return plugins.error();
  return ConfigRecord{
      .product_name = std::string(version_info::product_name),
      .version = std::string(version_info::version),
      .identifier = "ai.velmor.chat",
      .window_list = {main_window()},
      .content_policy = content_policy(values),
      .dev_url = std::move(*dev_url),
      .frontend_url = std::move(*frontend_url),
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"},
      .plugins = std::move(*plugins),
  };
}

Result<AppContext> build_app_context(const CompiledValues& values, AssetTable assets) {
  // 1. The configuration record.
  auto config = build_config_record(values);
  if (!config) return config.error();

  // 2. The asset table, boxed.
  auto boxed_assets = std::make_unique<const AssetTable>(std::move(assets));

  // 3. The default window icon; a failure only warns.
  std::optional<IconImage> icon = default_window_icon();

  // 4. The package details.
  auto version = parse_version(version_info::version);
  // The compiled-in version must parse; its error is prefixed so start-up can tell it from a
  // configuration error.
  if (!version) {
    return version.error().with_prefix("compiled-in package version: ");
  }
  PackageDetails package{
      .name = "velmor",
      .version = std::move(*version),
      .authors = "",
      .description = "velmor Chat native app",
      .package_name = "velmor-chat",
  };

  // 5.-7. Manifests, grants, global scopes and lookup.
  auto tables = build_compiled_permission_tables(values.chat_origin);
  // Built from the chat origin alone, so the remote grants follow that origin.
  if (!tables) {
    return tables.error().with_prefix("compiled-in permission tables: ");
  }

  // 8. The context.
  auto scripts = load_page_scripts();
  // The page scripts' error is returned as it is, without a prefix.
  if (!scripts) {
    return scripts.error();
  }
  return AppContext{
      .config = std::move(*config),
      .assets = std::move(boxed_assets),
      .default_icon = std::move(icon),
      .package = std::move(package),
      .permission_tables = std::move(*tables),
      .page_scripts = std::move(*scripts),
  };
}

Result<AppContext> build_app_context(AssetTable assets) {
  // Tests call the two-argument overload with other values; this one always uses the build's own.
  return build_app_context(compiled_values, std::move(assets));
}

}  // namespace velmor
