#pragma once

// The installer's parameter text for each install mode.

#include <string>
#include <string_view>
#include <vector>

#include "platform/updater/updater_config.hpp"

namespace velmor {

// Microsoft C runtime quoting: quoted when empty or holding a space, a tab or
// a '/'; backslashes before quotes and inner quotes escaped.
std::string quote_installer_argument(std::string_view argument);

// One program argument inside LAUNCHAPPARGS.
std::string escape_msi_launch_argument(std::string_view argument);

std::vector<std::string> installer_exe_arguments(InstallMode mode,
                                                 const std::vector<std::string>& current_arguments,
                                                 const std::vector<std::string>& installer_args);
std::vector<std::string> msi_arguments(InstallMode mode, std::string_view package_path,
                                       const std::vector<std::string>& current_arguments,
                                       const std::vector<std::string>& installer_args);

// Arguments joined with single spaces.
std::string join_parameters(const std::vector<std::string>& arguments);

}  // namespace velmor
