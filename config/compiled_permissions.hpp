#pragma once

// The compiled-in permission tables: the manifests and the grants derived
// from them.

#include <string_view>

#include "platform/acl/permission_tables.hpp"
#include "platform/core/error.hpp"

namespace velmor {

// Manifests, grants, global scopes and lookup, in that order.
Result<PermissionTables> build_compiled_permission_tables(std::string_view remote_origin);

}  // namespace velmor
