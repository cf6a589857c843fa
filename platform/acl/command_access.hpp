#pragma once

// The shell's decision for one bridge call.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/acl/permission_tables.hpp"
#include "platform/url/url.hpp"

namespace velmor {

// Makes the lookup form from the finished manifests and grants.
PermissionTables build_permission_lookup(ManifestMap manifests, ResolvedPermissions resolved);

// A call is local when the shell serves the calling page itself, or when the
// page's address has the scheme, host and port of `frontend_url`.
CallOrigin call_origin_for_page(const ParsedUrl& page, const ParsedUrl& frontend_url,
                                bool served_by_shell);

using GrantMatches = std::vector<const CommandGrant*>;

// Whether a call of `key` passes the tables. nullopt: refused (answer with
// command_not_allowed_text). Otherwise the grants of the key that match the
// call, in stored order; the list is empty only for an application command
// that a local page may call without the tables (no application manifest).
// The pointers stay valid as long as `tables`.
std::optional<GrantMatches> resolve_command_access(const PermissionTables& tables,
                                                   std::string_view key,
                                                   std::string_view window_label,
                                                   std::string_view webview_label,
                                                   const CallOrigin& origin);

}  // namespace velmor
