#pragma once

// Turns named permissions into grants: every command that a group's
// permissions allow (or deny) receives the group's grants.

#include <span>
#include <string>
#include <vector>

#include "platform/acl/permission_tables.hpp"
#include "platform/core/error.hpp"

namespace velmor {

struct GrantGroup {
  // "<manifest key>:<name>", where name is a set of that manifest ("default"
  // or a named set) or one of its permissions: "core:default",
  // "__app-acl__:allow-capture-window".
  std::vector<std::string> permissions;
  // Appended, in this order, to the grant list of each command.
  std::vector<CommandGrant> grants;
};

// Resolves the groups in order. Scope entries of a permission that allows or
// denies no command go to the global scope of its component, once per group.
// An unknown manifest, set or permission is an error.
Result<ResolvedPermissions> resolve_grant_groups(const ManifestMap& manifests,
                                                 std::span<const GrantGroup> groups);

}  // namespace velmor
