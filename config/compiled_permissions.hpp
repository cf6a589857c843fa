#pragma once

// The compiled-in permission tables: the manifests and the grants derived
// from them.

#include <string_view>
#include <vector>

#include "platform/acl/grant_groups.hpp"
#include "platform/acl/permission_tables.hpp"
#include "platform/core/error.hpp"

namespace velmor {

// The two grant groups, both for the windows "main" and "quick": local pages
// for the core default set, the application commands and the deep-link,
// opener, os and store default sets; then local pages and `remote_origin`
// (the chat service's origin) for the same without the core default set.
Result<std::vector<GrantGroup>> build_grant_groups(std::string_view remote_origin);

// Manifests, grants, global scopes and lookup, in that order.
Result<PermissionTables> build_compiled_permission_tables(std::string_view remote_origin);

}  // namespace velmor
