#pragma once

// The permission tables: which bridge command each page may call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/glob/label_pattern.hpp"
#include "platform/url/url.hpp"

namespace velmor {

class OriginPattern;

// Ordered map with text keys, compared byte by byte; searchable by string_view.
template <class T>
using TextMap = std::map<std::string, T, std::less<>>;

// Scope entries; an absent list differs from an empty one.
struct ScopeLists {
  std::optional<std::vector<JsonValue>> allowed_values;
  std::optional<std::vector<JsonValue>> denied_values;
};

struct PermissionEntry {
  std::string permission_id;
  std::vector<std::string> command_allow_list;
  std::vector<std::string> command_deny_list;
  ScopeLists scope;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> permission_version;
};

struct PermissionSet {
  std::string set_name;
  std::string description;
  // "allow-emit" names an entry of the same manifest; "core:path:default"
  // names the set "default" of the manifest "core:path".
  std::vector<std::string> permission_ids;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  TextMap<PermissionEntry> permissions;
  TextMap<PermissionSet> permission_sets;
  std::optional<JsonValue> global_scope_schema;
};

// The kind of page a grant is for.
struct GrantContext {
  enum class Kind : std::uint8_t { local, remote };

  static GrantContext local() { return {}; }
  static GrantContext remote(std::shared_ptr<const OriginPattern> pattern, std::string text) {
    return {Kind::remote, std::move(pattern), std::move(text)};
  }
  bool is_local() const { return kind == Kind::local; }

  Kind kind = Kind::local;
  std::shared_ptr<const OriginPattern> remote_origin_pattern;  // remote only; shared by copies
  std::string remote_origin_text;                              // remote only
};

struct CommandGrant {
  GrantContext context;
  std::vector<LabelPattern> window_patterns;
  std::vector<LabelPattern> webview_patterns;
  std::optional<std::uint64_t> scope_id;
};

using ManifestMap = TextMap<PermissionManifest>;
using CommandGrantMap = TextMap<std::vector<CommandGrant>>;
using CommandScopeMap = std::map<std::uint64_t, ScopeLists>;
using GlobalScopeMap = TextMap<ScopeLists>;

// The tables as built from the manifests, before the lookup is made.
struct ResolvedPermissions {
  CommandGrantMap allowed_commands;
  CommandGrantMap denied_commands;
  CommandScopeMap command_scopes;
  GlobalScopeMap global_scopes;
  bool has_app_manifest = false;
};

// The lookup form the shell consults on every bridge call. Immutable after
// build_permission_lookup, so concurrent readers need no lock.
struct PermissionTables {
  ManifestMap manifests;
  CommandGrantMap allowed_commands;
  CommandGrantMap denied_commands;
  CommandScopeMap command_scopes;
  GlobalScopeMap global_scopes;
  bool has_app_manifest = false;
};

// Where a bridge call comes from: a local page, or a remote page with its address.
struct CallOrigin {
  static CallOrigin local() { return CallOrigin{}; }
  static CallOrigin remote(ParsedUrl page) { return CallOrigin{std::move(page)}; }

  bool is_local() const { return !page_url.has_value(); }

  std::optional<ParsedUrl> page_url;  // set for remote calls only
};

// The manifest key of the application's own commands.
inline constexpr std::string_view app_manifest_key = "__app-acl__";

}  // namespace velmor
