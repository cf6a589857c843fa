/*
 * Tests resolve_grant_groups. It expands each group's permission references through a map of
 * manifests and fills allowed and denied command maps keyed by command key, plus per-component
 * global scopes and the app-manifest flag. The fixture builds a small manifest tree whose sets
 * refer to other manifests' sets. The tests check key naming, the order of grants across groups,
 * de-duplication within one group, deny entries and the texts of reference errors.
 */
#include "platform/acl/grant_groups.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

PermissionEntry allow(std::string id, std::string command) {
  PermissionEntry entry;
  entry.permission_id = std::move(id);
  entry.command_allow_list = {std::move(command)};
  return entry;
}

PermissionEntry deny(std::string id, std::string command) {
  PermissionEntry entry;
  entry.permission_id = std::move(id);
  entry.command_deny_list = {std::move(command)};
  return entry;
}

// Builds a set named "default" that lists the given permission ids in order.
PermissionSet set(std::vector<std::string> ids) {
  return PermissionSet{"default", "", std::move(ids)};
}

// Copies the id first so the map key does not depend on the entry that is then moved into the map.
void add(PermissionManifest& manifest, PermissionEntry entry) {
  std::string id = entry.permission_id;
  manifest.permissions.emplace(std::move(id), std::move(entry));
}

// The one window label makes the grant identifiable later through labels_of.
CommandGrant grant_for(std::string label) {
  CommandGrant grant;
  grant.window_patterns.push_back(*compile_label_pattern(label));
  return grant;
}

// A small tree: "core" gathers "core:a" and "core:b"; "comp" has a
// scope-only permission; "__app-acl__" has one command.
ManifestMap fixture() {
  ManifestMap manifests;
  PermissionManifest app;
  add(app, allow("allow-go", "go"));
  manifests.emplace("__app-acl__", std::move(app));

  PermissionManifest core;
  // The core manifest only gathers the other manifests' default sets, in reverse order, through
  // "manifest:set" references.
  core.default_set = set({"core:b:default", "core:a:default"});
  manifests.emplace("core", std::move(core));

  PermissionManifest a;
  add(a, allow("allow-one", "one"));
  add(a, allow("allow-two", "two"));
  add(a, deny("deny-one", "one"));
  a.default_set = set({"allow-two", "allow-one"});
  manifests.emplace("core:a", std::move(a));

  PermissionManifest b;
  add(b, allow("allow-one", "one"));
  b.default_set = set({"allow-one"});
  b.permission_sets.emplace("extra", PermissionSet{"extra", "", {"allow-one"}});
  manifests.emplace("core:b", std::move(b));

  PermissionManifest comp;
  add(comp, allow("allow-run", "run"));
  PermissionEntry urls;
  urls.permission_id = "allow-urls";
  // This entry has a scope but no command, so it is the scope-only permission that goes into
  // comp's global scope.
  urls.scope.allowed_values = std::vector<JsonValue>{JsonValue{{"url", "x:*"}}};
  comp.permissions.emplace("allow-urls", std::move(urls));
  comp.default_set = set({"allow-run", "allow-urls"});
  manifests.emplace("comp", std::move(comp));
  return manifests;
}

// Returns the source text of each grant's first window pattern, in the order the grants are
// stored.
std::vector<std::string> labels_of(const std::vector<CommandGrant>& grants) {
  std::vector<std::string> labels;
  for (const auto& grant : grants) {
    labels.push_back(grant.window_patterns.at(0).source());
  }
  return labels;
}

// Group one reaches core:a's two commands and core:b's one command through core:default, reaches
// "two" a second time directly, and also reaches go and run. Group two reaches go and run again.
// Component names lose their "core:" prefix, and the keys come back sorted.
TEST(GrantGroups, EachAllowedCommandGetsEachGroupsGrantsOnce) {
  const ManifestMap manifests = fixture();
  const GrantGroup groups[] = {
      {{"core:default", "__app-acl__:allow-go", "comp:default", "core:a:allow-two"},
       {grant_for("first")}},
      {{"__app-acl__:allow-go", "comp:default"}, {grant_for("second"), grant_for("third")}},
  };
  auto resolved = resolve_grant_groups(manifests, groups);
  ASSERT_TRUE(resolved) << resolved.error().message();

  std::vector<std::string> keys;
  for (const auto& [key, grants] : resolved->allowed_commands) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"go", "plugin:a|one", "plugin:a|two", "plugin:b|one",
                                            "plugin:comp|run"}));
  EXPECT_EQ(labels_of(resolved->allowed_commands.at("plugin:a|two")),
            std::vector<std::string>{"first"});
  // Grants are appended group by group, each group's grants in their own order.
  EXPECT_EQ(labels_of(resolved->allowed_commands.at("go")),
            (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(resolved->denied_commands.empty());
  EXPECT_TRUE(resolved->command_scopes.empty());
  EXPECT_TRUE(resolved->has_app_manifest);

  // The scope-only permission lands in its component's global scope once per group.
  ASSERT_EQ(resolved->global_scopes.size(), 1u);
  const ScopeLists& scope = resolved->global_scopes.at("comp");
  ASSERT_TRUE(scope.allowed_values);
  // One entry per group, because comp:default appears in both groups. The denied list exists but
  // is empty.
  EXPECT_EQ(scope.allowed_values->size(), 2u);
  ASSERT_TRUE(scope.denied_values);
  EXPECT_TRUE(scope.denied_values->empty());
}

// A permission reached twice in one group (directly and through a set) adds
// its scope entries and grants once.
TEST(GrantGroups, APermissionReachedTwiceInAGroupCountsOnce) {
  const ManifestMap manifests = fixture();
  const GrantGroup groups[] = {
      {{"comp:default", "comp:allow-urls", "comp:allow-run"}, {grant_for("main")}}};
  auto resolved = resolve_grant_groups(manifests, groups);
  ASSERT_TRUE(resolved) << resolved.error().message();
  const ScopeLists& scope = resolved->global_scopes.at("comp");
  ASSERT_TRUE(scope.allowed_values);
  // The scope entry is present once, even though allow-urls is reached both directly and through
  // comp:default.
  EXPECT_EQ(JsonValue(*scope.allowed_values), JsonValue::parse(R"([{"url":"x:*"}])"));
  EXPECT_EQ(resolved->allowed_commands.at("plugin:comp|run").size(), 1u);
}

// deny-one fills the denied map for plugin:a|one, while core:b:extra allows plugin:b|one. The keys
// differ because the components differ.
TEST(GrantGroups, DenyPermissionsFillTheDeniedMap) {
  const ManifestMap manifests = fixture();
  const GrantGroup groups[] = {{{"core:a:deny-one", "core:b:extra"}, {grant_for("main")}}};
  auto resolved = resolve_grant_groups(manifests, groups);
  ASSERT_TRUE(resolved) << resolved.error().message();
  ASSERT_EQ(resolved->denied_commands.size(), 1u);
  EXPECT_TRUE(resolved->denied_commands.contains("plugin:a|one"));
  EXPECT_TRUE(resolved->allowed_commands.contains("plugin:b|one"));
}

// An empty group list still resolves. The flag only reflects whether the "__app-acl__" manifest is
// present.
TEST(GrantGroups, WithoutAppManifestTheFlagIsFalse) {
  ManifestMap manifests = fixture();
  manifests.erase("__app-acl__");
  auto resolved = resolve_grant_groups(manifests, {});
  ASSERT_TRUE(resolved);
  EXPECT_FALSE(resolved->has_app_manifest);
}

// The loop manifest's default set refers to itself. The added scoped entry has both a command and
// a scope, even an empty one, which is refused, unlike comp's scope-only entry.
TEST(GrantGroups, BadReferencesAreErrors) {
  ManifestMap manifests = fixture();
  PermissionManifest loop;
  loop.default_set = set({"loop:default"});
  manifests.emplace("loop", std::move(loop));
  PermissionEntry scoped = allow("allow-scoped", "scoped");
  scoped.scope.allowed_values = std::vector<JsonValue>{};
  add(manifests.at("comp"), std::move(scoped));

  // "allow_two" uses the wrong separator. The app manifest has no default set. A reference without
  // a colon names no manifest.
  const std::pair<std::string, std::string> cases[] = {
      {"nowhere:default", "unknown permission manifest \"nowhere\""},
      {"core:a:allow_two", "unknown permission \"allow_two\" in manifest \"core:a\""},
      {"__app-acl__:default", "unknown permission \"default\" in manifest \"__app-acl__\""},
      {"allow-go", "permission reference \"allow-go\" names no manifest"},
      {"loop:default", "permission set \"default\" of \"loop\" nests too deeply"},
      {"comp:allow-scoped",
       "permission \"allow-scoped\" of \"comp\": command scopes are not supported"},
  };
  for (const auto& [reference, message] : cases) {
    SCOPED_TRACE(reference);
    const GrantGroup groups[] = {{{reference}, {grant_for("main")}}};
    auto resolved = resolve_grant_groups(manifests, groups);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error().message(), message);
  }
}

}  // namespace
}  // namespace velmor
