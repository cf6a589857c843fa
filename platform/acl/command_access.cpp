/*
 * Decides whether a bridge call passes the permission tables. call_origin_for_page first
 * classifies the calling page as local or remote. resolve_command_access then checks the key's
 * denial grants before its allowed grants, using context_matches to compare each grant's local or
 * remote context with that origin. Allowed grants are further narrowed by the caller's window and
 * webview labels. build_permission_lookup only moves already resolved data into the lookup form.
 */
#include "platform/acl/command_access.hpp"

#include <algorithm>

#include "platform/acl/command_key.hpp"
#include "platform/urlpattern/origin_pattern.hpp"

namespace velmor {

namespace {

// A remote pattern whose match gave up counts as `undecided`: as matching for a
// denial, as not matching for a grant, so that it never widens access.
bool context_matches(const GrantContext& context, const CallOrigin& origin, bool undecided) {
  // A local grant matches only local calls. A remote grant never matches a local call or lacks a
  // pattern, as checked just below.
  if (context.is_local()) {
    return origin.is_local();
  }
  if (origin.is_local() || !context.remote_origin_pattern) return false;
  // page_url is present here because the origin was just found to be remote.
  auto accepted = origin_pattern_accepts(*context.remote_origin_pattern, *origin.page_url);
  return accepted ? *accepted : undecided;
}

bool any_label_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(), [label](const LabelPattern& pattern) {
    return label_pattern_matches(pattern, label);
  });
}

// An explicit port wins, else the scheme's default, so a URL naming its scheme's default port
// compares equal to one that omits it.
std::optional<std::uint16_t> effective_port(const UrlRecord& url) {
  return url.port ? url.port : default_port(url.scheme);
}

}  // namespace

PermissionTables build_permission_lookup(ManifestMap manifests, ResolvedPermissions resolved) {
  return PermissionTables{
      .manifests = std::move(manifests),
      .allowed_commands = std::move(resolved.allowed_commands),
      .denied_commands = std::move(resolved.denied_commands),
      .command_scopes = std::move(resolved.command_scopes),
      .global_scopes = std::move(resolved.global_scopes),
      .has_app_manifest = resolved.has_app_manifest,
  };
}

CallOrigin call_origin_for_page(const ParsedUrl& page, const ParsedUrl& frontend_url,
                                bool served_by_shell) {
  if (served_by_shell) {
    return CallOrigin::local();
  }
  const UrlRecord& a = page.record();
  const UrlRecord& b = frontend_url.record();
  // Same scheme, host and effective port as frontend_url make the page local even if its path
  // differs.
  if (a.scheme == b.scheme && a.host == b.host && effective_port(a) == effective_port(b)) {
    return CallOrigin::local();
  }
  return CallOrigin::remote(page);
}

std::optional<GrantMatches> resolve_command_access(const PermissionTables& tables,
                                                   std::string_view key,
                                                   std::string_view window_label,
                                                   std::string_view webview_label,
                                                   const CallOrigin& origin) {
  // An application command key (no "plugin:" prefix) from a local page needs no grant when no
  // application manifest exists. It gets an empty match list, which still means allowed.
  if (!split_command_key(key) && origin.is_local() && !tables.has_app_manifest) {
    return GrantMatches{};
  }

  if (const auto denied = tables.denied_commands.find(key);
      denied != tables.denied_commands.end()) {
    for (const CommandGrant& grant : denied->second) {
      // Any matching denial refuses the call regardless of allowed grants. An undecided remote
      // match counts as matching here.
      if (context_matches(grant.context, origin, /*undecided=*/true)) {
        return std::nullopt;
      }
    }
  }

  const auto allowed = tables.allowed_commands.find(key);
  if (allowed == tables.allowed_commands.end()) {
    return std::nullopt;
  }
  GrantMatches matches;
  for (const CommandGrant& grant : allowed->second) {
    if (!context_matches(grant.context, origin, /*undecided=*/false)) {
      continue;
    }
    // Either label list may admit the grant; a grant whose lists are both empty never matches.
    if (any_label_matches(grant.webview_patterns, webview_label) ||
        any_label_matches(grant.window_patterns, window_label)) {
      matches.push_back(&grant);
    }
  }
  // A key with grants, none of which fits this caller, is refused just like an unknown key.
  if (matches.empty()) {
    return std::nullopt;
  }
  return matches;
}

}  // namespace velmor
