/*
 * Builds the compiled-in permission tables in three steps: build_permission_manifests gives the
 * manifests, build_grant_groups makes two grant groups for the windows "main" and "quick", and
 * resolve_grant_groups and build_permission_lookup turn both into the lookup tables. make_grant
 * compiles the window-label patterns into one grant for a context. build_grant_groups makes one
 * local grant and one remote grant for the chat origin, and the local grant goes into both groups.
 * The first step that fails returns its error, and the later steps don't run.
 */
#include "config/compiled_permissions.hpp"

#include <span>
#include <vector>

#include "config/permission_manifests.hpp"
#include "platform/acl/command_access.hpp"
#include "platform/acl/grant_groups.hpp"
#include "platform/glob/label_pattern.hpp"
#include "platform/urlpattern/origin_pattern.hpp"

namespace velmor {

namespace {

// Every grant from make_grant carries one compiled pattern per label here, so the local and remote
// grants cover the same two windows.
constexpr std::string_view window_labels[] = {"main", "quick"};

constexpr std::string_view app_command_permissions[] = {
    "__app-acl__:allow-capture-window",      "__app-acl__:allow-hide-quick-panel",
    "__app-acl__:allow-launch-at-login",     "__app-acl__:allow-quick-panel-shortcut",
    "__app-acl__:allow-set-launch-at-login", "__app-acl__:allow-set-quick-panel-shortcut"};
constexpr std::string_view component_default_sets[] = {"deep-link:default", "opener:default",
                                                       "os:default", "store:default"};

// The context is moved in before the labels are compiled. The first label that fails to compile
// ends the grant with that error, under the prefix "window label pattern: ".
Result<CommandGrant> make_grant(GrantContext context) {
  CommandGrant grant;
  grant.context = std::move(context);
  for (std::string_view label : window_labels) {
    auto pattern = compile_label_pattern(label);
    if (!pattern) {
      return pattern.error().with_prefix("window label pattern: ");
    }
    grant.window_patterns.push_back(std::move(*pattern));
  }
  return grant;
}

void append(std::vector<std::string>& list, std::span<const std::string_view> names) {
  list.insert(list.end(), names.begin(), names.end());
}

// The two grant groups, both for the windows "main" and "quick": local pages
// for the core default set, the application commands and the deep-link,
// opener, os and store default sets; then local pages and `remote_origin`
// (the chat service's origin) for the same without the core default set.
Result<std::vector<GrantGroup>> build_grant_groups(std::string_view remote_origin) {
  // The origin is compiled before any grant is made, so a bad origin fails with the "remote origin
  // pattern: " prefix and no grant is built.
  auto pattern = compile_origin_pattern(remote_origin);
  if (!pattern) {
    return pattern.error().with_prefix("remote origin pattern: ");
  }

  auto local = make_grant(GrantContext::local());
  if (!local) {
    return local.error();
  }
  auto remote = make_grant(GrantContext::remote(std::move(*pattern), std::string(remote_origin)));
  if (!remote) {
    return remote.error();
  }

  // The local group gets 11 names: "core:default", then the 6 application commands and the 4
  // component default sets.
  GrantGroup local_group{.permissions = {"core:default"}, .grants = {*local}};
  append(local_group.permissions, app_command_permissions);
  append(local_group.permissions, component_default_sets);

  // The remote group holds a copy of the local grant as well as the remote one, so local pages get
  // these 10 names through both groups. Only local pages get "core:default".
  GrantGroup remote_group{.permissions = {}, .grants = {*local, std::move(*remote)}};
  append(remote_group.permissions, app_command_permissions);
  append(remote_group.permissions, component_default_sets);

  std::vector<GrantGroup> groups;
  groups.push_back(std::move(local_group));
  groups.push_back(std::move(remote_group));
  return groups;
}

}  // namespace

// The manifests are moved into the lookup only after resolve_grant_groups succeeds, so a failed
// resolve returns its error with no partial tables.
Result<PermissionTables> build_compiled_permission_tables(std::string_view remote_origin) {
  ManifestMap manifests = build_permission_manifests();
  auto groups = build_grant_groups(remote_origin);
  if (!groups) {
    return groups.error();
  }
  auto resolved = resolve_grant_groups(manifests, *groups);
  if (!resolved) {
    return resolved.error();
  }
  return build_permission_lookup(std::move(manifests), std::move(*resolved));
}

}  // namespace velmor
