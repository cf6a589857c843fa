#pragma once

// Everything the program knows before its first window exists, built once
// at start-up and then owned, read-only, by the shell.

#include <memory>
#include <optional>

#include "config/asset_table.hpp"
#include "config/compiled_values.hpp"
#include "config/config_record.hpp"
#include "config/page_scripts.hpp"
#include "config/window_icon.hpp"
#include "platform/acl/permission_tables.hpp"
#include "platform/core/error.hpp"

namespace velmor {

struct AppContext {
  ConfigRecord config;
  std::unique_ptr<const AssetTable> assets;
  std::optional<IconImage> default_icon;
  PackageDetails package;
  PermissionTables permission_tables;
  PageScripts page_scripts;
};

// Builds the context from the compiled-in values. Never throws: a value that
// does not parse (an address, the version, the navigation section, a grant's
// pattern) is returned as the error, which start-up treats as a failed
// context thread. A missing icon only warns.
Result<AppContext> build_app_context(AssetTable assets);

// Same, from the given values (tests build with others).
Result<AppContext> build_app_context(const CompiledValues& values, AssetTable assets);

// The configuration record alone, from the given values; an error names the
// build variable of the value it refuses.
Result<ConfigRecord> build_config_record(const CompiledValues& values);

}  // namespace velmor
