/*
 * Expands each grant group's permission references into command keys and scope values, then
 * attaches the group's grants to them. A reference goes through collect_reference and collect_name
 * into either collect_set, which recurses over its members, or collect_entry, which records one
 * permission. The depth counter guards against cycles. Everything one group reaches accumulates in
 * a fresh Collected. After that, every allowed and every denied key receives a copy of the group's
 * grants, and the scope values gathered per component join that component's global scope lists.
 */
#include "platform/acl/grant_groups.hpp"

#include <set>

#include "platform/acl/command_key.hpp"

namespace velmor {

namespace {

// Sets may name sets of other manifests; deeper nesting than this is a cycle.
constexpr int max_set_depth = 8;

// Created anew for each group, so `seen` removes duplicates only within one group.
struct Collected {
  std::set<std::string, std::less<>> seen;  // "<manifest key>:<permission id>"
  std::set<std::string, std::less<>> allowed;
  std::set<std::string, std::less<>> denied;
  TextMap<std::vector<JsonValue>> global_values;
  TextMap<std::vector<JsonValue>> global_denied_values;
};

// Declared ahead because collect_name and collect_set call each other.
Status collect_set(const ManifestMap& manifests, std::string_view manifest_key,
                   const PermissionSet& set, int depth, Collected& out);

Status collect_entry(std::string_view manifest_key, const PermissionEntry& entry, Collected& out) {
  // A permission that a group reaches twice counts once.
  if (!out.seen.insert(std::string(manifest_key) + ":" + entry.permission_id).second) {
    return {};
  }
  for (const auto& command : entry.command_allow_list) {
    out.allowed.insert(command_key(manifest_key, command));
  }
  for (const auto& command : entry.command_deny_list) {
    out.denied.insert(command_key(manifest_key, command));
  }
  const bool has_scope = entry.scope.allowed_values || entry.scope.denied_values;
  if (!has_scope) {
    return {};
  }
  // A permission with both scope entries and commands is an error. Its command keys were already
  // added to `out`, but the error aborts the whole resolution.
  if (!entry.command_allow_list.empty() || !entry.command_deny_list.empty()) {
    return ErrorValue("permission \"" + entry.permission_id + "\" of \"" +
                      std::string(manifest_key) + "\": command scopes are not supported");
  }
  // Scopes are keyed by component name, so those of a "core:" manifest go under the name without
  // that prefix.
  const std::string component(component_name(manifest_key));
  // Both lists are created with operator[] even if only one receives values, so the later lookup
  // of the denied list for this component finds an entry.
  auto& allowed = out.global_values[component];
  auto& denied = out.global_denied_values[component];
  if (entry.scope.allowed_values) {
    allowed.insert(allowed.end(), entry.scope.allowed_values->begin(),
                   entry.scope.allowed_values->end());
  }
  if (entry.scope.denied_values) {
    denied.insert(denied.end(), entry.scope.denied_values->begin(),
                  entry.scope.denied_values->end());
  }
  return {};
}

// `name` within `manifest_key`: a set, or else a permission.
Status collect_name(const ManifestMap& manifests, std::string_view manifest_key,
                    std::string_view name, int depth, Collected& out) {
  const auto manifest = manifests.find(manifest_key);
  if (manifest == manifests.end()) {
    return ErrorValue("unknown permission manifest \"" + std::string(manifest_key) + "\"");
  }
  const PermissionManifest& m = manifest->second;
  // "default" means the default set only when the manifest has one; otherwise it falls through to
  // a set or permission literally named "default".
  if (name == "default" && m.default_set) {
    return collect_set(manifests, manifest_key, *m.default_set, depth, out);
  }
  if (const auto set = m.permission_sets.find(name); set != m.permission_sets.end()) {
    return collect_set(manifests, manifest_key, set->second, depth, out);
  }
  if (const auto entry = m.permissions.find(name); entry != m.permissions.end()) {
    return collect_entry(manifest_key, entry->second, out);
  }
  return ErrorValue("unknown permission \"" + std::string(name) + "\" in manifest \"" +
                    std::string(manifest_key) + "\"");
}

// "<manifest key>:<name>", split at the last colon.
Status collect_reference(const ManifestMap& manifests, std::string_view reference, int depth,
                         Collected& out) {
  // Splitting at the last colon keeps colons inside manifest keys: "core:path:default" gives
  // manifest "core:path" and name "default".
  const std::size_t colon = reference.rfind(':');
  if (colon == std::string_view::npos) {
    return ErrorValue("permission reference \"" + std::string(reference) + "\" names no manifest");
  }
  return collect_name(manifests, reference.substr(0, colon), reference.substr(colon + 1), depth,
                      out);
}

Status collect_set(const ManifestMap& manifests, std::string_view manifest_key,
                   const PermissionSet& set, int depth, Collected& out) {
  // Top-level references start at depth 0 and each set passes depth+1 to its members. A set
  // reached at depth 8 fails, so legal chains hold sets at depths 0 to 7.
  if (depth >= max_set_depth) {
    return ErrorValue("permission set \"" + set.set_name + "\" of \"" + std::string(manifest_key) +
                      "\" nests too deeply");
  }
  for (const auto& id : set.permission_ids) {
    // A bare id names something in the same manifest; an id containing a colon is a full reference
    // into any manifest.
    Status status = id.find(':') == std::string::npos
                        ? collect_name(manifests, manifest_key, id, depth + 1, out)
                        : collect_reference(manifests, id, depth + 1, out);
    if (!status) {
      return status;
    }
  }
  return {};
}

void append_grants(CommandGrantMap& map, const std::set<std::string, std::less<>>& keys,
                   const std::vector<CommandGrant>& grants) {
  // Grants of later groups are appended after those of earlier groups, in group order.
  for (const auto& key : keys) {
    auto& list = map[key];
    list.insert(list.end(), grants.begin(), grants.end());
  }
}

void append_values(std::optional<std::vector<JsonValue>>& list,
                   const std::vector<JsonValue>& values) {
  // An absent list becomes present even when `values` is empty, so a component with scope entries
  // always ends up with both lists present.
  if (!list) {
    list.emplace();
  }
  list->insert(list->end(), values.begin(), values.end());
}

}  // namespace

Result<ResolvedPermissions> resolve_grant_groups(const ManifestMap& manifests,
                                                 std::span<const GrantGroup> groups) {
  ResolvedPermissions resolved;
  for (const GrantGroup& group : groups) {
    Collected collected;
    for (const auto& reference : group.permissions) {
      if (Status status = collect_reference(manifests, reference, 0, collected); !status) {
        return status.error();
      }
    }
    append_grants(resolved.allowed_commands, collected.allowed, group.grants);
    append_grants(resolved.denied_commands, collected.denied, group.grants);
    // Only components for which some scope entry was collected get global scope lists. Their
    // denied list is then present even if empty.
    for (const auto& [component, values] : collected.global_values) {
      auto& lists = resolved.global_scopes[component];
      append_values(lists.allowed_values, values);
      append_values(lists.denied_values, collected.global_denied_values[component]);
    }
  }
  // Records only whether the application manifest exists; resolve_command_access uses it to let
  // local pages call application commands without grants.
  resolved.has_app_manifest = manifests.contains(app_manifest_key);
  return resolved;
}

}  // namespace velmor
