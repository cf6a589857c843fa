/*
 * Builds the permission manifests from constant tables, one PermissionManifest for each
 * ManifestTable, stored in a ManifestMap under the table's key. Each manifest's entries come from
 * three sources: an "allow-" and a "deny-" entry for each command, then the table's extra entries,
 * then an optional set named "default". The entry ids use hyphens, but the allow and deny lists
 * keep the command's own name, so "set_icon" gives an entry "allow-set-icon" that allows the
 * command "set_icon". The default sets list entry ids of their own manifest, except "core", whose
 * set names other manifests' sets as "core:<group>:default".
 */
#include "config/permission_manifests.hpp"

#include <span>
#include <string_view>

namespace velmor {

namespace {

using Names = std::span<const std::string_view>;

// A permission beyond the hyphen rule.
struct ExtraPermission {
  // Entry id in the manifest. An extra whose id matches a generated "allow-" or "deny-" id
  // replaces that entry, because extras are added after the command entries.
  std::string_view id;
  // An empty value leaves the entry's allow list unset. An extra can hold only scope, as
  // "allow-default-urls" does.
  std::string_view allows;  // one command, or empty
  std::string_view denies;  // one command, or empty
  // Each URL becomes one object {"url": <url>} in the entry's scope of allowed values.
  Names allowed_urls;       // scope entries {"url": ...}, or none
};

// One manifest: its commands (each gets "allow-" and "deny-" entries with
// underscores turned into hyphens), its default set and its extra entries.
struct ManifestTable {
  // The key the manifest is stored under in the ManifestMap.
  std::string_view key;
  Names commands;
  // Kept apart from default_set so that "no set" is not the same as an empty set. When it is
  // false, default_set is not read. Only "__app-acl__" has false.
  bool has_default_set;
  Names default_set;
  // Applied after the command entries, so they can override them.
  std::span<const ExtraPermission> extras;
};

// "__app-acl__": the application's own commands; no default set.
constexpr std::string_view app_commands[] = {"capture_window",      "hide_quick_panel",
                                             "launch_at_login",     "quick_panel_shortcut",
                                             "set_launch_at_login", "set_quick_panel_shortcut"};

// "core": only a default set naming the nine core groups' default sets.
constexpr std::string_view core_default[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// "core:app" has 16 commands. Its default set allows 8 of them, leaving out, for example, exit,
// app_hide and set_app_theme.
constexpr std::string_view core_app_commands[] = {"app_hide",
                                                  "app_show",
                                                  "bundle_type",
                                                  "default_window_icon",
                                                  "exit",
                                                  "fetch_data_store_identifiers",
                                                  "identifier",
                                                  "name",
                                                  "register_listener",
                                                  "remove_data_store",
                                                  "remove_listener",
                                                  "set_app_theme",
                                                  "set_dock_visibility",
                                                  "shell_version",
                                                  "supports_multiple_windows",
                                                  "version"};
// Default sets list entry ids, so each name must be a hyphenated "allow-" id that build_manifest
// makes. For example, "allow-shell-version" is the entry made for "shell_version".
constexpr std::string_view core_app_default[] = {
    "allow-version",         "allow-name",
    "allow-shell-version",   "allow-identifier",
    "allow-bundle-type",     "allow-register-listener",
    "allow-remove-listener", "allow-supports-multiple-windows"};

// Each command here also has an "allow-" entry in the default set below, so all four are allowed
// by default.
constexpr std::string_view core_event_commands[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view core_event_default[] = {"allow-listen", "allow-unlisten", "allow-emit",
                                                   "allow-emit-to"};

// All five image commands are allowed by the default set below.
constexpr std::string_view core_image_commands[] = {"from_bytes", "from_path", "new", "rgba",
                                                    "size"};
constexpr std::string_view core_image_default[] = {"allow-new", "allow-from-bytes",
                                                   "allow-from-path", "allow-rgba", "allow-size"};

// 22 menu commands. The default set lists an "allow-" entry for each of the 22.
constexpr std::string_view core_menu_commands[] = {"new",
                                                   "append",
                                                   "prepend",
                                                   "insert",
                                                   "remove",
                                                   "remove_at",
                                                   "items",
                                                   "get",
                                                   "popup",
                                                   "create_default",
                                                   "set_as_app_menu",
                                                   "set_as_window_menu",
                                                   "text",
                                                   "set_text",
                                                   "is_enabled",
                                                   "set_enabled",
                                                   "set_accelerator",
                                                   "set_as_windows_menu_for_nsapp",
                                                   "set_as_help_menu_for_nsapp",
                                                   "is_checked",
                                                   "set_checked",
                                                   "set_icon"};
constexpr std::string_view core_menu_default[] = {"allow-new",
                                                  "allow-append",
                                                  "allow-prepend",
                                                  "allow-insert",
                                                  "allow-remove",
                                                  "allow-remove-at",
                                                  "allow-items",
                                                  "allow-get",
                                                  "allow-popup",
                                                  "allow-create-default",
                                                  "allow-set-as-app-menu",
                                                  "allow-set-as-window-menu",
                                                  "allow-text",
                                                  "allow-set-text",
                                                  "allow-is-enabled",
                                                  "allow-set-enabled",
                                                  "allow-set-accelerator",
                                                  "allow-set-as-windows-menu-for-nsapp",
                                                  "allow-set-as-help-menu-for-nsapp",
                                                  "allow-is-checked",
                                                  "allow-set-checked",
                                                  "allow-set-icon"};

// All eight path commands are allowed by default.
constexpr std::string_view core_path_commands[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute"};
constexpr std::string_view core_path_default[] = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
    "allow-dirname",           "allow-extname", "allow-basename",  "allow-is-absolute"};

// The only command is close, and it is allowed by default.
constexpr std::string_view core_resources_commands[] = {"close"};
constexpr std::string_view core_resources_default[] = {"allow-close"};

// 12 tray commands, and the default set lists an "allow-" entry for each of them.
constexpr std::string_view core_tray_commands[] = {"new",
                                                   "get_by_id",
                                                   "remove_by_id",
                                                   "set_icon",
                                                   "set_menu",
                                                   "set_tooltip",
                                                   "set_title",
                                                   "set_visible",
                                                   "set_temp_dir_path",
                                                   "set_icon_as_template",
                                                   "set_icon_with_as_template",
                                                   "set_show_menu_on_left_click"};
constexpr std::string_view core_tray_default[] = {"allow-new",
                                                  "allow-get-by-id",
                                                  "allow-remove-by-id",
                                                  "allow-set-icon",
                                                  "allow-set-menu",
                                                  "allow-set-tooltip",
                                                  "allow-set-title",
                                                  "allow-set-visible",
                                                  "allow-set-temp-dir-path",
                                                  "allow-set-icon-as-template",
                                                  "allow-set-icon-with-as-template",
                                                  "allow-set-show-menu-on-left-click"};

// Of the 18 webview commands, the default set allows only four: get_all_webviews,
// webview_position, webview_size and internal_toggle_devtools. Creating, closing or changing
// webviews needs its own allow entries.
constexpr std::string_view core_webview_commands[] = {"clear_all_browsing_data",
                                                      "create_webview",
                                                      "create_webview_window",
                                                      "get_all_webviews",
                                                      "internal_toggle_devtools",
                                                      "print",
                                                      "reparent",
                                                      "set_webview_auto_resize",
                                                      "set_webview_background_color",
                                                      "set_webview_focus",
                                                      "set_webview_position",
                                                      "set_webview_size",
                                                      "set_webview_zoom",
                                                      "webview_close",
                                                      "webview_hide",
                                                      "webview_position",
                                                      "webview_show",
                                                      "webview_size"};
constexpr std::string_view core_webview_default[] = {"allow-get-all-webviews",
                                                     "allow-webview-position", "allow-webview-size",
                                                     "allow-internal-toggle-devtools"};

// The window default set allows 28 of these commands: getters such as inner_size and theme, plus
// internal_toggle_maximize. No command whose name starts with "set_" is in it.
constexpr std::string_view core_window_commands[] = {"activity_name",
                                                     "available_monitors",
                                                     "center",
                                                     "close",
                                                     "create",
                                                     "current_monitor",
                                                     "cursor_position",
                                                     "destroy",
                                                     "get_all_windows",
                                                     "hide",
                                                     "inner_position",
                                                     "inner_size",
                                                     "internal_toggle_maximize",
                                                     "is_always_on_top",
                                                     "is_closable",
                                                     "is_decorated",
                                                     "is_enabled",
                                                     "is_focused",
                                                     "is_fullscreen",
                                                     "is_maximizable",
                                                     "is_maximized",
                                                     "is_minimizable",
                                                     "is_minimized",
                                                     "is_resizable",
                                                     "is_visible",
                                                     "maximize",
                                                     "minimize",
                                                     "monitor_from_point",
                                                     "outer_position",
                                                     "outer_size",
                                                     "primary_monitor",
                                                     "request_user_attention",
                                                     "scale_factor",
                                                     "scene_identifier",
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
                                                     "theme",
                                                     "title",
                                                     "toggle_maximize",
                                                     "unmaximize",
                                                     "unminimize"};
constexpr std::string_view core_window_default[] = {
    "allow-get-all-windows",    "allow-scale-factor",
    "allow-inner-position",     "allow-outer-position",
    "allow-inner-size",         "allow-outer-size",
    "allow-is-fullscreen",      "allow-is-minimized",
    "allow-is-maximized",       "allow-is-focused",
    "allow-is-decorated",       "allow-is-resizable",
    "allow-is-maximizable",     "allow-is-minimizable",
    "allow-is-closable",        "allow-is-visible",
    "allow-is-enabled",         "allow-title",
    "allow-current-monitor",    "allow-primary-monitor",
    "allow-monitor-from-point", "allow-available-monitors",
    "allow-cursor-position",    "allow-theme",
    "allow-is-always-on-top",   "allow-activity-name",
    "allow-scene-identifier",   "allow-internal-toggle-maximize"};

// Only get_current is allowed by default. register and unregister need their own allow entries.
constexpr std::string_view deep_link_commands[] = {"get_current", "is_registered", "register",
                                                   "unregister"};
constexpr std::string_view deep_link_default[] = {"allow-get-current"};

// All three dialog commands are allowed by default. The ask and confirm extras are not in the
// default set.
constexpr std::string_view dialog_commands[] = {"message", "open", "save"};
constexpr std::string_view dialog_default[] = {"allow-message", "allow-save", "allow-open"};
// The page script's ask and confirm both call `message`.
constexpr ExtraPermission dialog_extras[] = {
    {"allow-ask", "message", {}, {}},
    {"allow-confirm", "message", {}, {}},
    {"deny-ask", {}, "message", {}},
    {"deny-confirm", {}, "message", {}},
};

// open_path is not in the default set, unlike open_url and reveal_item_in_dir.
constexpr std::string_view opener_commands[] = {"open_path", "open_url", "reveal_item_in_dir"};
// "allow-default-urls" is not made from a command. It names the extra entry below, which only adds
// scope.
constexpr std::string_view opener_default[] = {"allow-open-url", "allow-reveal-item-in-dir",
                                               "allow-default-urls"};
// Each pattern becomes one {"url": <pattern>} object in the extra's scope, four in all.
constexpr std::string_view opener_default_urls[] = {"mailto:*", "tel:*", "http://*", "https://*"};
// No allows or denies, so the entry has no command lists and holds only the URL scope.
constexpr ExtraPermission opener_extras[] = {{"allow-default-urls", {}, {}, opener_default_urls}};

// Eight os commands. The default set below allows 7 of them and leaves out hostname.
constexpr std::string_view os_commands[] = {"arch",   "exe_extension", "family",   "hostname",
                                            "locale", "os_type",       "platform", "version"};
constexpr std::string_view os_default[] = {"allow-arch",   "allow-exe-extension", "allow-family",
                                           "allow-locale", "allow-os-type",       "allow-platform",
                                           "allow-version"};

// 14 store commands, and the default set allows all 14.
constexpr std::string_view store_commands[] = {"clear", "delete", "entries", "get",   "get_store",
                                               "has",   "keys",   "length",  "load",  "reload",
                                               "reset", "save",   "set",     "values"};
constexpr std::string_view store_default[] = {
    "allow-load",    "allow-get-store", "allow-set",    "allow-get",  "allow-has",
    "allow-delete",  "allow-clear",     "allow-reset",  "allow-keys", "allow-values",
    "allow-entries", "allow-length",    "allow-reload", "allow-save"};

// All four updater commands are allowed by the default set below.
constexpr std::string_view updater_commands[] = {"check", "download", "download_and_install",
                                                 "install"};
constexpr std::string_view updater_default[] = {"allow-check", "allow-download", "allow-install",
                                                "allow-download-and-install"};

// In key order, which is also the order of insertion.
constexpr ManifestTable manifest_tables[] = {
    {"__app-acl__", app_commands, false, {}, {}},
    {"core", {}, true, core_default, {}},
    {"core:app", core_app_commands, true, core_app_default, {}},
    {"core:event", core_event_commands, true, core_event_default, {}},
    {"core:image", core_image_commands, true, core_image_default, {}},
    {"core:menu", core_menu_commands, true, core_menu_default, {}},
    {"core:path", core_path_commands, true, core_path_default, {}},
    {"core:resources", core_resources_commands, true, core_resources_default, {}},
    {"core:tray", core_tray_commands, true, core_tray_default, {}},
    {"core:webview", core_webview_commands, true, core_webview_default, {}},
    {"core:window", core_window_commands, true, core_window_default, {}},
    {"deep-link", deep_link_commands, true, deep_link_default, {}},
    {"dialog", dialog_commands, true, dialog_default, dialog_extras},
    {"opener", opener_commands, true, opener_default, opener_extras},
    {"os", os_commands, true, os_default, {}},
    {"store", store_commands, true, store_default, {}},
    {"updater", updater_commands, true, updater_default, {}},
};

// Changes each underscore into a hyphen and keeps every other character, so "remove_at" becomes
// "remove-at".
std::string hyphenated(std::string_view command) {
  std::string text(command);
  for (char& c : text) {
    if (c == '_') {
      c = '-';
    }
  }
  return text;
}

// Copies the names into owned strings for the PermissionSet.
std::vector<std::string> names(Names list) { return {list.begin(), list.end()}; }

// The id is read as the map key before it is moved into permission_id, so this order matters. The
// entry is reset on every call, so a second call with the same id replaces the earlier entry
// rather than merging into it.
PermissionEntry& add_entry(PermissionManifest& manifest, std::string id) {
  PermissionEntry& entry = manifest.permissions[id];
  entry = PermissionEntry{};
  entry.permission_id = std::move(id);
  return entry;
}

// For example, "core:resources" gives the entries "allow-close" and "deny-close" and a default set
// ["allow-close"]. "core" has no commands, so its manifest holds only its default set.
PermissionManifest build_manifest(const ManifestTable& table) {
  PermissionManifest manifest;
  for (std::string_view command : table.commands) {
    const std::string suffix = hyphenated(command);
    // The lists hold the command as written, with underscores. Only the entry id is hyphenated.
    add_entry(manifest, "allow-" + suffix).command_allow_list = {std::string(command)};
    add_entry(manifest, "deny-" + suffix).command_deny_list = {std::string(command)};
  }
  for (const ExtraPermission& extra : table.extras) {
    PermissionEntry& entry = add_entry(manifest, std::string(extra.id));
    if (!extra.allows.empty()) {
      entry.command_allow_list = {std::string(extra.allows)};
    }
    if (!extra.denies.empty()) {
      entry.command_deny_list = {std::string(extra.denies)};
    }
    // The scope's allowed values are set only when there are URLs, so other entries keep them
    // unset rather than empty.
    if (!extra.allowed_urls.empty()) {
      auto& values = entry.scope.allowed_values.emplace();
      for (std::string_view url : extra.allowed_urls) {
        JsonValue value = JsonValue::object();
        value["url"] = std::string(url);
        values.push_back(std::move(value));
      }
    }
  }
  // The set is always named "default" and has an empty description.
  if (table.has_default_set) {
    manifest.default_set = PermissionSet{
        .set_name = "default", .description = {}, .permission_ids = names(table.default_set)};
  }
  return manifest;
}

}  // namespace

// Gives 17 manifests, one for each table.
ManifestMap build_permission_manifests() {
  ManifestMap manifests;
  for (const ManifestTable& table : manifest_tables) {
    // insert_or_assign would let a later table with the same key replace an earlier one. The keys
    // in manifest_tables are all different.
    manifests.insert_or_assign(std::string(table.key), build_manifest(table));
  }
  return manifests;
}

}  // namespace velmor
