#pragma once

// The "updater" configuration section as the updater component reads it at start-up.

#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace velmor {

enum class InstallMode { passive, basic_ui, quiet };

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // serialized https addresses, in configured order
  std::string pubkey;                  // base64 minisign public-key file
  bool require_signed_version = false;
  InstallMode install_mode = InstallMode::passive;
  std::vector<std::string> installer_args;
};

// Reads the section (null or absent counts as an empty object). Errors are
// prefixed with "plugins.updater: ".
Result<UpdaterConfig> read_updater_config(const JsonValue* section);

}  // namespace velmor
