#pragma once

// Files embedded in the executable: the application icon in six sizes and
// the page scripts.

#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace velmor {

// The bundle path of an embedded file, e.g. "icons/32x32.png".
std::string embedded_resource_path(std::string_view file);

// The content of the embedded file at `path`.
Result<std::string> read_embedded_resource(std::string_view path);

}  // namespace velmor
