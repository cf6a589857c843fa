#pragma once

// Where WebKit finds the bridge's web process module: a folder at a fixed
// place relative to the program's own file, as both the build tree and the
// install lay it out.

#include <filesystem>

#include "platform/core/error.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace velmor {

// The folder, when the module stands in it; else the error that names the
// file it looked for.
Result<std::filesystem::path> find_bridge_module_folder();

// Must be called before the context's first web view.
void load_bridge_module(WebKitWebContext* context, const std::filesystem::path& folder);

}  // namespace velmor
