/*
 * Checks the command grants in the shipped permission tables. It checks which 122 command keys are
 * allowed, how many grants each key has (one local, or local, local, remote), and which keys must
 * stay absent. It also checks the global scopes and how resolve_command_access answers calls from
 * given windows and pages. The two key lists below hold the expected contents, and the tests
 * compare the table's key order, grant shapes and shared remote origin pattern with them. The last
 * tests resolve sample calls whose origins come from call_origin_for_page or CallOrigin::remote.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "config/compiled_values.hpp"
#include "platform/acl/command_access.hpp"
#include "platform/acl/command_key.hpp"
#include "platform/urlpattern/origin_pattern.hpp"
#include "shipped_tables.hpp"

namespace velmor {
namespace {

using Names = std::vector<std::string>;

// Every test reads the permission tables of the one shared shipped context.
const PermissionTables& tables() { return testing::shipped_context().permission_tables; }

// Keys with three grants (local, local, remote), as listed for each half.
const Names three_grant_keys = {
    "capture_window", "hide_quick_panel", "launch_at_login", "plugin:deep-link|get_current",
    "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir", "plugin:os|arch",
    "plugin:os|exe_extension", "plugin:os|family", "plugin:os|locale", "plugin:os|os_type",
    "plugin:os|platform", "plugin:os|version",
    // second half
    "plugin:store|clear", "plugin:store|delete", "plugin:store|entries", "plugin:store|get",
    "plugin:store|get_store", "plugin:store|has", "plugin:store|keys", "plugin:store|length",
    "plugin:store|load", "plugin:store|reload", "plugin:store|reset", "plugin:store|save",
    "plugin:store|set", "plugin:store|values", "quick_panel_shortcut", "set_launch_at_login",
    "set_quick_panel_shortcut"};

// Keys with one local grant.
const Names one_grant_keys = {
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name",
    "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:app|shell_version",
    "plugin:app|supports_multiple_windows", "plugin:app|version", "plugin:event|emit",
    "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size", "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get",
    "plugin:menu|insert", "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items",
    "plugin:menu|new", "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove",
    "plugin:menu|remove_at", "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
    "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve",
    "plugin:path|resolve_directory", "plugin:resources|close",
    // second half
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_title", "plugin:tray|set_tooltip",
    "plugin:tray|set_visible", "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size", "plugin:window|activity_name",
    "plugin:window|available_monitors", "plugin:window|current_monitor",
    "plugin:window|cursor_position", "plugin:window|get_all_windows",
    "plugin:window|inner_position", "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled",
    "plugin:window|is_focused", "plugin:window|is_fullscreen", "plugin:window|is_maximizable",
    "plugin:window|is_maximized", "plugin:window|is_minimizable", "plugin:window|is_minimized",
    "plugin:window|is_resizable", "plugin:window|is_visible", "plugin:window|monitor_from_point",
    "plugin:window|outer_position", "plugin:window|outer_size", "plugin:window|primary_monitor",
    "plugin:window|scale_factor", "plugin:window|scene_identifier", "plugin:window|theme",
    "plugin:window|title"};

// Collects the keys in the map's iteration order, which the next test requires to be byte order.
Names keys() {
  Names list;
  for (const auto& [key, grants] : tables().allowed_commands) {
    list.push_back(key);
  }
  return list;
}

// 122 is 30 three-grant keys plus 92 one-grant keys. The first halves of the two lists hold 13 +
// 48 = 61 keys, so index 60 is the last key before the second halves and index 61 is the first key
// after them.
TEST(CommandGrants, OneHundredTwentyTwoKeysInByteOrder) {
  const Names all = keys();
  ASSERT_EQ(all.size(), 122u);
  EXPECT_EQ(all.front(), "capture_window");
  EXPECT_EQ(all[60], "plugin:resources|close");
  EXPECT_EQ(all[61], "plugin:store|clear");
  EXPECT_EQ(all.back(), "set_quick_panel_shortcut");

  ASSERT_EQ(three_grant_keys.size(), 30u);
  ASSERT_EQ(one_grant_keys.size(), 92u);
  Names expected = three_grant_keys;
  expected.insert(expected.end(), one_grant_keys.begin(), one_grant_keys.end());
  // std::sort compares std::string bytewise, so the table's keys must be exactly the union of both
  // lists in that same order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

// Every grant names the windows "main" and "quick", has no webview patterns and no scope. Grants 0
// and 1 are local; grant 2, on three-grant keys only, is remote and bound to the chat origin.
TEST(CommandGrants, GrantListsAreLocalOrLocalLocalRemote) {
  const std::string origin(compiled_values.chat_origin);
  const OriginPattern* shared = nullptr;
  for (const auto& [key, grants] : tables().allowed_commands) {
    SCOPED_TRACE(key);
    const bool three =
        std::find(three_grant_keys.begin(), three_grant_keys.end(), key) != three_grant_keys.end();
    ASSERT_EQ(grants.size(), three ? 3u : 1u);
    for (std::size_t i = 0; i < grants.size(); ++i) {
      const CommandGrant& grant = grants[i];
      ASSERT_EQ(grant.window_patterns.size(), 2u);
      EXPECT_EQ(grant.window_patterns[0].source(), "main");
      EXPECT_EQ(grant.window_patterns[1].source(), "quick");
      EXPECT_TRUE(grant.webview_patterns.empty());
      EXPECT_FALSE(grant.scope_id);
      EXPECT_EQ(grant.context.is_local(), i < 2);
    }
    if (!three) {
      continue;
    }
    const GrantContext& remote = grants[2].context;
    EXPECT_EQ(remote.remote_origin_text, origin);
    ASSERT_TRUE(remote.remote_origin_pattern);
    // The first remote pattern found is remembered, and every later remote grant must point to
    // that same object, so all keys share one compiled pattern.
    if (shared == nullptr) {
      shared = remote.remote_origin_pattern.get();
    }
    EXPECT_EQ(remote.remote_origin_pattern.get(), shared);  // copies share one compiled pattern
  }
}

// None of these commands may appear as a key. The list includes commands that manifests allow
// outside their default sets, and spellings that carry a manifest prefix, such as
// "plugin:core:window|title" and "plugin:__app-acl__|capture_window".
TEST(CommandGrants, UngrantedCommandsHaveNoKey) {
  for (const char* key : {"plugin:app|exit",
                          "plugin:app|app_hide",
                          "plugin:app|app_show",
                          "plugin:app|default_window_icon",
                          "plugin:app|fetch_data_store_identifiers",
                          "plugin:app|remove_data_store",
                          "plugin:app|set_app_theme",
                          "plugin:app|set_dock_visibility",
                          "plugin:deep-link|is_registered",
                          "plugin:deep-link|register",
                          "plugin:deep-link|unregister",
                          "plugin:opener|open_path",
                          "plugin:os|hostname",
                          "plugin:dialog|message",
                          "plugin:updater|check",
                          "plugin:window|set_title",
                          "plugin:window|close",
                          "plugin:window|start_dragging",
                          "plugin:webview|set_webview_size",
                          "plugin:core:window|title",
                          "plugin:__app-acl__|capture_window"}) {
    EXPECT_FALSE(tables().allowed_commands.contains(key)) << key;
  }
}

TEST(CommandGrants, ScopesAndDenials) {
  // There are no denials and no per-command scopes; opener holds the only global scope.
  EXPECT_TRUE(tables().denied_commands.empty());
  EXPECT_TRUE(tables().command_scopes.empty());
  EXPECT_TRUE(tables().has_app_manifest);
  ASSERT_EQ(tables().global_scopes.size(), 1u);
  const ScopeLists& opener = tables().global_scopes.at("opener");
  ASSERT_TRUE(opener.allowed_values);
  // The expected list holds the four URL patterns twice, so the global scope keeps repeated values
  // rather than merging them.
  EXPECT_EQ(JsonValue(*opener.allowed_values),
            JsonValue::parse(
                R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"},
                                 {"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
  ASSERT_TRUE(opener.denied_values);
  EXPECT_TRUE(opener.denied_values->empty());
}

TEST(CommandGrants, RemotePatternAcceptsTheChatOriginOnly) {
  const std::string origin(compiled_values.chat_origin);
  // Takes the remote pattern from plugin:os|locale; by the sharing check above, every remote grant
  // uses this same pattern.
  const OriginPattern& pattern =
      *tables().allowed_commands.at("plugin:os|locale")[2].context.remote_origin_pattern;
  auto accepts = [&](const std::string& address) {
    // The lambda requires the match itself to succeed, and only then returns whether the pattern
    // accepted the address.
    auto accepted = origin_pattern_accepts(pattern, *parse_url(address));
    EXPECT_TRUE(accepted.ok()) << address;
    return accepted.ok() && *accepted;
  };
  EXPECT_TRUE(accepts(origin));
  EXPECT_TRUE(accepts(origin + "/"));
  // Path, query and fragment do not affect the match; only the origin counts.
  EXPECT_TRUE(accepts(origin + "/rooms/42?tab=files#msg-7"));
  const ParsedUrl frontend = testing::shipped_context().config.frontend_url;
  // Only when the frontend uses https: the same host over http is refused, so the scheme is part
  // of the match.
  if (url_scheme(frontend) == "https") {
    EXPECT_FALSE(accepts("http://" + std::string(*url_host(frontend)) + "/"));
  }
  EXPECT_FALSE(accepts("https://elsewhere.invalid/"));
}

// Resolution of calls against the shipped tables.
struct CallCase {
  std::string key;
  std::string window;
  std::string page;  // empty: a page the shell serves itself
  int grants;        // -1: refused
};

TEST(CommandGrants, ResolutionOfShippedKeys) {
  const ParsedUrl& frontend = testing::shipped_context().config.frontend_url;
  const std::string chat(compiled_values.chat_origin);
  // Pages on the chat origin count as local here, so a one-grant key yields 1 match and a
  // three-grant key yields 2, from its two local grants. Window labels and keys must match
  // exactly: other case, an extra suffix or a trailing space is refused. A foreign page is refused
  // even for three-grant keys, because the remote pattern accepts only the chat origin.
  const CallCase cases[] = {
      {"plugin:window|title", "main", chat + "/", 1},  // the chat service's pages are local
      {"plugin:window|title", "quick", chat + "/room", 1},
      {"plugin:window|title", "Main", chat + "/", -1},
      {"plugin:window|title", "main1", chat + "/", -1},
      {"plugin:window|Title", "main", chat + "/", -1},
      {"plugin:window|title ", "main", chat + "/", -1},
      {"Capture_window", "main", chat + "/", -1},
      {"plugin:os|locale", "main", chat + "/", 2},
      {"plugin:store|get", "main", "", 2},
      {"plugin:menu|popup", "main", chat + "/", 1},
      {"plugin:os|locale", "main", "https://elsewhere.invalid/", -1},
      {"plugin:window|title", "main", "https://elsewhere.invalid/", -1},
      {"plugin:app|exit", "main", chat + "/", -1},
      {"plugin:dialog|message", "main", chat + "/", -1},
      {"capture_window", "main", chat + "/", 2},
      {"set_quick_panel_shortcut", "quick", "", 2},
      {"capture_window", "main", "https://elsewhere.invalid/", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " in " + c.window + " at " + c.page);
    // An empty page stands for a page the shell serves, so the origin is local. Any other page
    // gets its origin from call_origin_for_page with the frontend URL and false.
    const CallOrigin origin = c.page.empty()
                                  ? CallOrigin::local()
                                  : call_origin_for_page(*parse_url(c.page), frontend, false);
    // The webview label "webview" does not affect the result, since every grant has an empty
    // webview pattern list.
    const auto matches = resolve_command_access(tables(), c.key, c.window, "webview", origin);
    // A refused call gives a result that tests false; a granted call gives a list whose size is
    // the number of grants that matched.
    if (c.grants < 0) {
      EXPECT_FALSE(matches);
    } else {
      ASSERT_TRUE(matches);
      EXPECT_EQ(static_cast<int>(matches->size()), c.grants);
    }
  }
}

// A remote page on the chat origin (one the shell does not count as local)
// reaches only the remote grants.
TEST(CommandGrants, RemoteChatPageGetsOnlyRemoteGrants) {
  // CallOrigin::remote builds a remote origin directly, unlike call_origin_for_page above, which
  // counted chat pages as local.
  const CallOrigin origin =
      CallOrigin::remote(*parse_url(std::string(compiled_values.chat_origin) + "/x"));
  const auto locale = resolve_command_access(tables(), "plugin:os|locale", "main", "main", origin);
  ASSERT_TRUE(locale);
  // Only grant 2 accepts a remote origin, so the single match is that remote grant.
  ASSERT_EQ(locale->size(), 1u);
  EXPECT_FALSE(locale->front()->context.is_local());
  // plugin:webview|webview_size has only a local grant, so the remote chat page reaches nothing
  // for it.
  EXPECT_FALSE(
      resolve_command_access(tables(), "plugin:webview|webview_size", "main", "main", origin));
}

TEST(CommandGrants, AllowedApplicationCommandsEndNotFound) {
  for (const char* key :
       {"capture_window", "hide_quick_panel", "launch_at_login", "quick_panel_shortcut",
        "set_launch_at_login", "set_quick_panel_shortcut"}) {
    EXPECT_TRUE(resolve_command_access(tables(), key, "main", "main", CallOrigin::local())) << key;
    // Both helpers return fixed text; for example, "capture_window" gives "Command capture_window
    // not found".
    EXPECT_EQ(command_not_found_text(key), "Command " + std::string(key) + " not found");
  }
  EXPECT_EQ(command_not_allowed_text("plugin:app|exit"),
            "Command plugin:app|exit not allowed by ACL");
}

}  // namespace
}  // namespace velmor
