/*
 * Tests resolve_command_access against permission tables and tests call_origin_for_page. The
 * helpers turn label texts into patterns and origin texts into remote contexts, and fixture passes
 * a ResolvedPermissions through build_permission_lookup. A table of cases pairs a command key, a
 * window label, a webview label and a page address with the expected number of matching grants, or
 * with refusal. Further tests cover a remote pattern whose match gives up and the order of the
 * returned matches. The last access test covers the case with no app manifest, where local
 * application commands pass without any grant.
 */
#include "platform/acl/command_access.hpp"

#include <gtest/gtest.h>

#include "platform/urlpattern/origin_pattern.hpp"

namespace velmor {
namespace {

constexpr std::string_view origin_text = "https://chat.example.test";

// Dereferences each compile result without checking it, so every text passed in must compile to a
// label pattern.
std::vector<LabelPattern> labels(std::initializer_list<std::string_view> texts) {
  std::vector<LabelPattern> patterns;
  for (auto text : texts) {
    patterns.push_back(*compile_label_pattern(text));
  }
  return patterns;
}

// The cases below show that a call matches a grant when its window label fits one of the window
// patterns or its webview label fits one of the webview patterns.
CommandGrant grant(GrantContext context, std::initializer_list<std::string_view> windows,
                   std::initializer_list<std::string_view> webviews = {}) {
  CommandGrant g;
  g.context = std::move(context);
  g.window_patterns = labels(windows);
  g.webview_patterns = labels(webviews);
  return g;
}

// The pattern is the exact origin text, so only https pages on that host match. The EXPECT records
// a compile failure, but the dereference still runs after it.
GrantContext remote() {
  auto pattern = compile_origin_pattern(origin_text);
  EXPECT_TRUE(pattern);
  return GrantContext::remote(*pattern, std::string(origin_text));
}

// Key by key: "local" has one local grant, so remote pages are refused. "both" has two local
// grants and one remote grant, so a local call matches 2 and a remote call matches 1. "webview"
// only lists the webview label "panel". "denied" is allowed both locally and remotely but denied
// for the remote context, so local calls still pass.
PermissionTables fixture(bool has_app_manifest) {
  ResolvedPermissions resolved;
  resolved.has_app_manifest = has_app_manifest;
  const GrantContext local = GrantContext::local();
  auto& allowed = resolved.allowed_commands;
  allowed["plugin:x|local"] = {grant(local, {"main", "quick"})};
  allowed["plugin:x|both"] = {grant(local, {"main", "quick"}), grant(local, {"main", "quick"}),
                              grant(remote(), {"main", "quick"})};
  allowed["plugin:x|webview"] = {grant(local, {}, {"panel"})};
  allowed["plugin:x|denied"] = {grant(local, {"main"}), grant(remote(), {"main"})};
  allowed["app_command"] = {grant(local, {"main"})};
  // Denial looks at the context only: the label "nobody" does not matter.
  resolved.denied_commands["plugin:x|denied"] = {grant(remote(), {"nobody"})};
  return build_permission_lookup({}, std::move(resolved));
}

// Matches any https page. It serves as the broad allow that a denial has to override.
GrantContext remote_all() {
  auto pattern = compile_origin_pattern("https://*");
  EXPECT_TRUE(pattern);
  return GrantContext::remote(*pattern, "https://*");
}

// An address that fails to parse fails the test and prints the address.
CallOrigin remote_page(std::string_view address) {
  auto url = parse_url(address);
  EXPECT_TRUE(url) << address;
  return CallOrigin::remote(std::move(*url));
}

// Distinguishes a refusal (an empty optional) from a match count, which can itself be zero.
constexpr int refused = -1;

struct AccessCase {
  std::string_view key;
  std::string_view window;
  std::string_view webview;
  std::string_view page;  // empty: local
  int grants;             // matching grants, or refused
};

// Key and label matching is exact and case-sensitive: "Main", "main1", "PLUGIN:" and a trailing
// space are all refused. Path, query and fragment do not affect a remote match, but a different
// scheme or host does.
TEST(CommandAccess, ResolvesAgainstContextsAndLabels) {
  const PermissionTables tables = fixture(true);
  const AccessCase cases[] = {
      {"plugin:x|local", "main", "main", "", 1},
      {"plugin:x|local", "quick", "anything", "", 1},
      {"plugin:x|local", "Main", "main", "", refused},
      {"plugin:x|local", "main1", "main1", "", refused},
      {"plugin:x|local", "main", "main", "https://chat.example.test/", refused},
      {"plugin:x|both", "main", "main", "", 2},
      {"plugin:x|both", "main", "main", "https://chat.example.test/", 1},
      {"plugin:x|both", "quick", "q", "https://chat.example.test/room/7?x=1#top", 1},
      {"plugin:x|both", "main", "main", "http://chat.example.test/", refused},
      {"plugin:x|both", "main", "main", "https://other.example.test/", refused},
      {"plugin:x|both", "other", "main", "https://chat.example.test/", refused},
      {"plugin:x|webview", "other", "panel", "", 1},
      {"plugin:x|webview", "main", "main", "", refused},
      {"plugin:x|denied", "main", "main", "", 1},
      {"plugin:x|denied", "main", "main", "https://chat.example.test/", refused},
      {"plugin:x|denied", "main", "main", "https://other.example.test/", refused},
      {"PLUGIN:x|local", "main", "main", "", refused},
      {"plugin:x|Local", "main", "main", "", refused},
      {"plugin:x|local ", "main", "main", "", refused},
      {"plugin:x|missing", "main", "main", "", refused},
      {"app_command", "main", "main", "", 1},
      {"other_app_command", "main", "main", "", refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + std::string(c.window) + "/" +
                 std::string(c.webview) + " " + std::string(c.page));
    // An empty page stands for a call from a local page.
    const CallOrigin origin = c.page.empty() ? CallOrigin::local() : remote_page(c.page);
    const auto matches = resolve_command_access(tables, c.key, c.window, c.webview, origin);
    if (c.grants == refused) {
      EXPECT_FALSE(matches);
    } else {
      ASSERT_TRUE(matches);
      EXPECT_EQ(static_cast<int>(matches->size()), c.grants);
    }
  }
}

// A remote pattern whose match gives up (see the origin pattern tests) never
// widens access: it refuses as a denial and grants nothing as a grant.
TEST(CommandAccess, PatternThatGivesUpNeverWidensAccess) {
  // Forty wildcards followed by 'x', tested against forty 'x' characters followed by 'y'. The
  // match never succeeds, and the assertion below confirms that the pattern check returns a non-ok
  // status rather than a plain no-match.
  const std::string wildcards = "https://chat.example.test/" + std::string(40, '*') + "x";
  auto pattern = compile_origin_pattern(wildcards);
  ASSERT_TRUE(pattern);
  const GrantContext giving_up = GrantContext::remote(*pattern, wildcards);
  auto page = remote_page("https://chat.example.test/" + std::string(40, 'x') + "y");
  ASSERT_FALSE(origin_pattern_accepts(**pattern, *page.page_url).ok());

  ResolvedPermissions resolved;
  // The broad allow would pass this call if a giving-up denial counted as "does not apply". The
  // expectation is refusal instead.
  resolved.allowed_commands["plugin:x|denied"] = {grant(remote_all(), {"main"})};
  resolved.denied_commands["plugin:x|denied"] = {grant(giving_up, {"main"})};
  resolved.allowed_commands["plugin:x|granted"] = {grant(giving_up, {"main"})};
  const PermissionTables tables = build_permission_lookup({}, std::move(resolved));

  EXPECT_FALSE(resolve_command_access(tables, "plugin:x|denied", "main", "main", page));
  EXPECT_FALSE(resolve_command_access(tables, "plugin:x|granted", "main", "main", page));
}

// The matches are pointers into the table's own vectors, so the test compares them against
// addresses of the stored grants, in stored order. The remote address without a trailing slash
// also matches.
TEST(CommandAccess, MatchingGrantsKeepTheirStoredOrder) {
  const PermissionTables tables = fixture(true);
  const auto& stored = tables.allowed_commands.at("plugin:x|both");
  const auto local =
      resolve_command_access(tables, "plugin:x|both", "main", "main", CallOrigin::local());
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, (GrantMatches{&stored[0], &stored[1]}));
  const auto from_remote = resolve_command_access(tables, "plugin:x|both", "main", "main",
                                                  remote_page("https://chat.example.test"));
  ASSERT_TRUE(from_remote);
  EXPECT_EQ(*from_remote, GrantMatches{&stored[2]});
}

// With the flag off, a local call to an unlisted application key passes with an empty match list.
// The same key from a remote page is refused, and so is an unlisted plugin key even when the call
// is local.
TEST(CommandAccess, WithoutAppManifestLocalAppCommandsSkipTheTables) {
  const PermissionTables tables = fixture(false);
  const auto local = resolve_command_access(tables, "unlisted", "any", "any", CallOrigin::local());
  ASSERT_TRUE(local);
  EXPECT_TRUE(local->empty());
  EXPECT_FALSE(resolve_command_access(tables, "unlisted", "main", "main",
                                      remote_page("https://chat.example.test/")));
  EXPECT_FALSE(
      resolve_command_access(tables, "plugin:x|unlisted", "main", "main", CallOrigin::local()));
}

// Host case and an explicit default port 443 do not change the origin. A different port, scheme or
// host, including a host that only has the frontend's host as a prefix, makes the call remote.
TEST(CallOrigin, LocalOnlyForTheFrontendOriginOrShellPages) {
  const ParsedUrl frontend = *parse_url("https://chat.example.test/");
  const std::pair<std::string_view, bool> cases[] = {
      {"https://chat.example.test/", true},
      {"https://chat.example.test/room?x=1#y", true},
      {"https://CHAT.example.test:443/a", true},
      {"https://chat.example.test:8443/", false},
      {"http://chat.example.test/", false},
      {"https://example.test/", false},
      {"https://chat.example.test.evil.test/", false},
      {"wss://chat.example.test/", false},
  };
  for (const auto& [address, local] : cases) {
    SCOPED_TRACE(address);
    const CallOrigin origin = call_origin_for_page(*parse_url(address), frontend, false);
    EXPECT_EQ(origin.is_local(), local);
    // A remote origin carries the page URL unchanged from the parsed input.
    if (!local) {
      ASSERT_TRUE(origin.page_url);
      EXPECT_EQ(url_text(*origin.page_url), url_text(*parse_url(address)));
    }
  }
  // With the third argument set to true, this shell page counts as local even though its origin
  // differs from the frontend's.
  EXPECT_TRUE(
      call_origin_for_page(*parse_url("velmor://localhost/index.html"), frontend, true).is_local());
}

}  // namespace
}  // namespace velmor
