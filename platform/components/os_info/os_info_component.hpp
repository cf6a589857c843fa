#pragma once

// The operating-system information component ("os"). Every command takes no
// arguments and answers a string:
//   arch           "x86_64", "aarch64", ... (uname machine)
//   exe_extension  ""
//   family         "unix"
//   hostname       the node name
//   locale         the preferred language as a BCP 47 tag ("de-DE"), or null
//   os_type        "linux"
//   platform       "linux"
//   version        the kernel release (uname -r); present on every system,
//                  unlike the distribution's os-release VERSION_ID

#include <memory>

#include "platform/shell/component.hpp"

namespace velmor {

std::unique_ptr<Component> make_system_info_component();

}  // namespace velmor
