/*
 * Locates the bridge's web process module next to the running program and points a WebKit context
 * at its folder.
 */
#include "platform/shell/bridge_module_folder.hpp"

#include <webkit2/webkit2.h>

#include <system_error>

#include "platform/shell/bridge_protocol.hpp"

namespace velmor {

Result<std::filesystem::path> find_bridge_module_folder() {
  std::error_code error;
  // On Linux this link names the program's own file, wherever it was started from.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ErrorValue("cannot find the program's own file: " + error.message());
  const std::filesystem::path folder =
      (program.parent_path() / VELMOR_BRIDGE_MODULE_FOLDER).lexically_normal();
  const std::filesystem::path module = folder / kBridgeModuleFile;
  // Any failure to examine the file is reported as the module being missing.
  if (!std::filesystem::is_regular_file(module, error)) {
    return ErrorValue("the bridge's web process module " + module.string() + " is missing");
  }
  return folder;
}

void load_bridge_module(WebKitWebContext* context, const std::filesystem::path& folder) {
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
}

}  // namespace velmor
