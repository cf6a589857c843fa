/*
 * Checks the permission manifests in the shipped tables. It checks the seventeen manifest keys in
 * order with their entry counts, the naming rule that ties each "allow-" or "deny-" entry to one
 * command, and the five extra entries exempt from that rule. It also checks the app manifest, the
 * default sets in their stored order, and which allowed commands lie outside the default sets. The
 * helpers look a manifest up by key and return its default-set ids, or an empty list when it has
 * none.
 */
#include <gtest/gtest.h>

#include <set>

#include "shipped_tables.hpp"

namespace velmor {
namespace {

using Names = std::vector<std::string>;

const ManifestMap& manifests() { return testing::shipped_context().permission_tables.manifests; }

// The found entry is dereferenced without a check for end(), so callers pass only keys the first
// test shows to be present.
const PermissionManifest& manifest(std::string_view key) { return manifests().find(key)->second; }

// Returns an empty list for a manifest without a default set, such as "__app-acl__".
Names default_set(std::string_view key) {
  const auto& set = manifest(key).default_set;
  return set ? set->permission_ids : Names{};
}

// Replaces every '_' with '-', so "emit_to" becomes "emit-to"; entry ids are derived from command
// names this way.
std::string hyphenated(std::string text) {
  for (char& c : text) {
    if (c == '_') {
      c = '-';
    }
  }
  return text;
}

TEST(PermissionManifests, SeventeenManifestsInKeyOrderWithTheirEntryCounts) {
  // Pairs are in the map's iteration order. "__app-acl__" sorts first because '_' is below 'c' in
  // ASCII, and "core" precedes "core:app" because it is a prefix of it.
  const std::pair<std::string, std::size_t> expected[] = {
      {"__app-acl__", 12}, {"core", 0},          {"core:app", 32},     {"core:event", 8},
      {"core:image", 10},  {"core:menu", 44},    {"core:path", 16},    {"core:resources", 2},
      {"core:tray", 24},   {"core:webview", 36}, {"core:window", 158}, {"deep-link", 8},
      {"dialog", 10},      {"opener", 7},        {"os", 16},           {"store", 28},
      {"updater", 8}};
  ASSERT_EQ(manifests().size(), std::size(expected));
  std::size_t i = 0;
  for (const auto& [key, m] : manifests()) {
    EXPECT_EQ(key, expected[i].first);
    EXPECT_EQ(m.permissions.size(), expected[i].second) << key;
    EXPECT_TRUE(m.permission_sets.empty()) << key;
    EXPECT_FALSE(m.global_scope_schema) << key;
    // Only "__app-acl__" lacks a default set; every other default set is named "default" and has
    // an empty description.
    EXPECT_EQ(m.default_set.has_value(), key != "__app-acl__") << key;
    if (m.default_set) {
      EXPECT_EQ(m.default_set->set_name, "default");
      EXPECT_EQ(m.default_set->description, "");
    }
    ++i;
  }
}

// Every entry follows the hyphen rule, except the five named extras.
TEST(PermissionManifests, EntriesFollowTheHyphenRule) {
  // These five entries are exempt from the rule below; ExtraEntries checks them on their own.
  const std::set<std::string> extras = {"dialog/allow-ask", "dialog/allow-confirm",
                                        "dialog/deny-ask", "dialog/deny-confirm",
                                        "opener/allow-default-urls"};
  for (const auto& [key, m] : manifests()) {
    std::set<std::string> allowed_commands;
    std::set<std::string> denied_commands;
    for (const auto& [id, entry] : m.permissions) {
      SCOPED_TRACE(key + "/" + id);
      EXPECT_EQ(entry.permission_id, id);
      EXPECT_FALSE(entry.description);
      EXPECT_FALSE(entry.platforms);
      EXPECT_FALSE(entry.permission_version);
      if (extras.contains(key + "/" + id)) {
        continue;
      }
      // Entries that follow the rule carry no scope values at all.
      EXPECT_FALSE(entry.scope.allowed_values);
      EXPECT_FALSE(entry.scope.denied_values);
      // An "allow-" id must allow exactly one command, whose hyphenated name is the rest of the
      // id: "allow-emit-to" allows "emit_to". Any other id must be "deny-" with the mirrored
      // shape.
      if (id.starts_with("allow-")) {
        ASSERT_EQ(entry.command_allow_list.size(), 1u);
        EXPECT_TRUE(entry.command_deny_list.empty());
        EXPECT_EQ("allow-" + hyphenated(entry.command_allow_list[0]), id);
        allowed_commands.insert(entry.command_allow_list[0]);
      } else {
        ASSERT_TRUE(id.starts_with("deny-"));
        ASSERT_EQ(entry.command_deny_list.size(), 1u);
        EXPECT_TRUE(entry.command_allow_list.empty());
        EXPECT_EQ("deny-" + hyphenated(entry.command_deny_list[0]), id);
        denied_commands.insert(entry.command_deny_list[0]);
      }
    }
    // Within each manifest, every command with an allow entry also has a deny entry, and the
    // reverse. For example, dialog's 10 entries are the 4 extras plus 3 allow/deny pairs.
    EXPECT_EQ(allowed_commands, denied_commands) << key;
  }
}

TEST(PermissionManifests, ExtraEntries) {
  for (const char* id : {"allow-ask", "allow-confirm"}) {
    // The ask and confirm entries, both allow and deny, all act on the single "message" command.
    const auto& entry = manifest("dialog").permissions.at(id);
    EXPECT_EQ(entry.command_allow_list, Names{"message"});
    EXPECT_TRUE(entry.command_deny_list.empty());
  }
  for (const char* id : {"deny-ask", "deny-confirm"}) {
    const auto& entry = manifest("dialog").permissions.at(id);
    EXPECT_EQ(entry.command_deny_list, Names{"message"});
    EXPECT_TRUE(entry.command_allow_list.empty());
  }
  // allow-default-urls has no commands, only URL scope values, and no deny counterpart; that is
  // why opener has an odd count of 7, which is 3 pairs plus this entry.
  const auto& urls = manifest("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.command_allow_list.empty());
  EXPECT_TRUE(urls.command_deny_list.empty());
  ASSERT_TRUE(urls.scope.allowed_values);
  EXPECT_EQ(JsonValue(*urls.scope.allowed_values),
            JsonValue::parse(
                R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
  EXPECT_FALSE(urls.scope.denied_values);
  EXPECT_FALSE(manifest("opener").permissions.contains("deny-default-urls"));
}

TEST(PermissionManifests, AppManifestKeys) {
  Names keys;
  for (const auto& [id, entry] : manifest("__app-acl__").permissions) {
    keys.push_back(id);
  }
  // Map order puts the six allow ids before the six deny ids, each group alphabetical.
  EXPECT_EQ(keys,
            (Names{"allow-capture-window", "allow-hide-quick-panel", "allow-launch-at-login",
                   "allow-quick-panel-shortcut", "allow-set-launch-at-login",
                   "allow-set-quick-panel-shortcut", "deny-capture-window", "deny-hide-quick-panel",
                   "deny-launch-at-login", "deny-quick-panel-shortcut", "deny-set-launch-at-login",
                   "deny-set-quick-panel-shortcut"}));
  // Ids use hyphens while the commands they allow keep underscores.
  EXPECT_EQ(
      manifest("__app-acl__").permissions.at("allow-set-quick-panel-shortcut").command_allow_list,
      Names{"set_quick_panel_shortcut"});
  EXPECT_EQ(manifest("__app-acl__").permissions.at("allow-launch-at-login").command_allow_list,
            Names{"launch_at_login"});
}

TEST(PermissionManifests, DefaultSetsKeepTheirStoredOrder) {
  // Sets are compared in their stored order, not sorted; for instance, core:app lists
  // "allow-version" before "allow-name". The core set names other manifests' default sets rather
  // than its own entries.
  EXPECT_EQ(default_set("core"),
            (Names{"core:path:default", "core:event:default", "core:window:default",
                   "core:webview:default", "core:app:default", "core:image:default",
                   "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(default_set("core:app"),
            (Names{"allow-version", "allow-name", "allow-shell-version", "allow-identifier",
                   "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                   "allow-supports-multiple-windows"}));
  EXPECT_EQ(default_set("core:event"),
            (Names{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  EXPECT_EQ(default_set("core:image"), (Names{"allow-new", "allow-from-bytes", "allow-from-path",
                                              "allow-rgba", "allow-size"}));
  EXPECT_EQ(default_set("core:path"),
            (Names{"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
                   "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}));
  EXPECT_EQ(default_set("core:resources"), Names{"allow-close"});
  EXPECT_EQ(default_set("core:webview"),
            (Names{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                   "allow-internal-toggle-devtools"}));
  EXPECT_EQ(default_set("deep-link"), Names{"allow-get-current"});
  EXPECT_EQ(default_set("dialog"), (Names{"allow-message", "allow-save", "allow-open"}));
  EXPECT_EQ(default_set("opener"),
            (Names{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
  EXPECT_EQ(default_set("os"),
            (Names{"allow-arch", "allow-exe-extension", "allow-family", "allow-locale",
                   "allow-os-type", "allow-platform", "allow-version"}));
  EXPECT_EQ(default_set("updater"), (Names{"allow-check", "allow-download", "allow-install",
                                           "allow-download-and-install"}));

  // For the larger sets only the size and the first and last ids are checked.
  const std::tuple<std::string_view, std::size_t, std::string, std::string> sized[] = {
      {"core:menu", 22, "allow-new", "allow-set-icon"},
      {"core:tray", 12, "allow-new", "allow-set-show-menu-on-left-click"},
      {"core:window", 28, "allow-get-all-windows", "allow-internal-toggle-maximize"},
      {"store", 14, "allow-load", "allow-save"},
  };
  for (const auto& [key, size, first, last] : sized) {
    const Names set = default_set(key);
    ASSERT_EQ(set.size(), size) << key;
    EXPECT_EQ(set.front(), first);
    EXPECT_EQ(set.back(), last);
  }
}

// Every member of a component or core group's default set names an "allow-"
// entry of the same manifest.
TEST(PermissionManifests, DefaultSetMembersNameOwnAllowEntries) {
  for (const auto& [key, m] : manifests()) {
    // "core" is skipped because its members name other manifests' default sets, such as
    // "core:path:default", not entries of its own.
    if (key == "core" || !m.default_set) {
      continue;
    }
    for (const auto& id : m.default_set->permission_ids) {
      EXPECT_TRUE(id.starts_with("allow-")) << key << "/" << id;
      EXPECT_TRUE(m.permissions.contains(id)) << key << "/" << id;
    }
  }
}

// The commands a manifest's "allow-" entries allow that its default set does
// not reach: entries without grants. The granted ones are checked by key.
TEST(PermissionManifests, CommandsOutsideTheDefaultSets) {
  // Each key is paired with the allowed commands its default set does not reach. They are listed
  // in the order the loop below produces: entries in map order, then each entry's allow list.
  // Dialog and updater have none, because their default sets cover every command their allow
  // entries name.
  const std::pair<std::string_view, Names> expected[] = {
      {"core:app",
       {"app_hide", "app_show", "default_window_icon", "exit", "fetch_data_store_identifiers",
        "remove_data_store", "set_app_theme", "set_dock_visibility"}},
      {"core:webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
        "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
        "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
        "webview_hide", "webview_show"}},
      {"core:window",
       {"center",
        "close",
        "create",
        "destroy",
        "hide",
        "maximize",
        "minimize",
        "request_user_attention",
        "set_always_on_bottom",
        "set_always_on_top",
        "set_background_color",
        "set_badge_count",
        "set_badge_label",
        "set_closable",
        "set_content_protected",
        "set_cursor_grab",
        "set_cursor_icon",
        "set_cursor_position",
        "set_cursor_visible",
        "set_decorations",
        "set_effects",
        "set_enabled",
        "set_focus",
        "set_focusable",
        "set_fullscreen",
        "set_fullscreen_on_monitor",
        "set_icon",
        "set_ignore_cursor_events",
        "set_max_size",
        "set_maximizable",
        "set_min_size",
        "set_minimizable",
        "set_overlay_icon",
        "set_position",
        "set_progress_bar",
        "set_resizable",
        "set_shadow",
        "set_simple_fullscreen",
        "set_size",
        "set_size_constraints",
        "set_skip_taskbar",
        "set_theme",
        "set_title",
        "set_title_bar_style",
        "set_visible_on_all_workspaces",
        "show",
        "start_dragging",
        "start_resize_dragging",
        "toggle_maximize",
        "unmaximize",
        "unminimize"}},
      {"deep-link", {"is_registered", "register", "unregister"}},
      {"opener", {"open_path"}},
      {"os", {"hostname"}},
      {"dialog", {}},
      {"updater", {}},
  };
  for (const auto& [key, outside] : expected) {
    SCOPED_TRACE(key);
    const PermissionManifest& m = manifest(key);
    std::set<std::string> in_default;
    // Dereferences the default set directly; each manifest listed here has one, as the first test
    // shows.
    for (const auto& id : m.default_set->permission_ids) {
      const auto& allowed = m.permissions.at(id).command_allow_list;
      in_default.insert(allowed.begin(), allowed.end());
    }
    Names rest;
    // Walks every entry, deny entries included; their allow lists are empty, so only allow entries
    // add commands.
    for (const auto& [id, entry] : m.permissions) {
      for (const auto& command : entry.command_allow_list) {
        if (!in_default.contains(command)) {
          rest.push_back(command);
        }
      }
    }
    EXPECT_EQ(rest, outside);
  }
}

// Entry ids are spelled with hyphens only, so an underscore spelling finds nothing, while the
// command names inside the entries keep their underscores.
TEST(PermissionManifests, LookupsByUnderscoreSpellingFindNothing) {
  EXPECT_FALSE(manifest("core:event").permissions.contains("allow-emit_to"));
  EXPECT_FALSE(manifest("core:menu").permissions.contains("allow-remove_at"));
  EXPECT_TRUE(manifest("core:event").permissions.contains("allow-emit-to"));
  EXPECT_EQ(manifest("core:event").permissions.at("allow-emit").command_allow_list, Names{"emit"});
  EXPECT_EQ(manifest("updater").permissions.at("allow-download-and-install").command_allow_list,
            Names{"download_and_install"});
  EXPECT_EQ(
      manifest("core:window").permissions.at("deny-set-fullscreen-on-monitor").command_deny_list,
      Names{"set_fullscreen_on_monitor"});
}

}  // namespace
}  // namespace velmor
